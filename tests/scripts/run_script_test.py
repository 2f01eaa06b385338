#!/usr/bin/env python3
"""scripts/run on a planted copy of the repository: the build happens in the
repository, velmora runs in the caller's folder with its arguments unchanged."""
import os
import shutil
import subprocess
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Stand-ins: setup and cmake note the folder they run in; the build "makes" a
# velmora that prints its folder and then each argument in brackets.
SETUP = '#!/bin/sh\necho "setup $PWD" >> "$RUN_TEST_LOG"\n'
CMAKE = ('#!/bin/sh\necho "cmake $PWD" >> "$RUN_TEST_LOG"\n'
         'if [ "$1" = --build ]; then mkdir -p build && cp "$RUN_TEST_VELMORA" build/velmora; fi\n')
VELMORA = '#!/bin/sh\npwd\nfor a in "$@"; do echo "[$a]"; done\n'


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


class RunScript(unittest.TestCase):
    def test_velmora_runs_in_the_callers_folder(self):
        root = tempfile.mkdtemp()
        try:
            repo = os.path.join(root, "repo")
            os.makedirs(os.path.join(repo, "scripts"))
            shutil.copy(os.path.join(REPO, "scripts", "run"), os.path.join(repo, "scripts", "run"))
            write(os.path.join(repo, "scripts", "setup"), SETUP)
            write(os.path.join(root, "bin", "cmake"), CMAKE)
            write(os.path.join(root, "velmora"), VELMORA)
            caller = os.path.join(root, "Caller Dir")
            os.makedirs(caller)
            log = os.path.join(root, "log")
            env = dict(os.environ, PATH=os.path.join(root, "bin") + os.pathsep + os.environ["PATH"],
                       RUN_TEST_LOG=log, RUN_TEST_VELMORA=os.path.join(root, "velmora"))
            result = subprocess.run([os.path.join(repo, "scripts", "run"), "-game", 'Sub/My "Game" 1.win'],
                                    cwd=caller, env=env, capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout.splitlines(),
                             [os.path.realpath(caller), "[-game]", '[Sub/My "Game" 1.win]'])
            with open(log) as f:
                lines = f.read().splitlines()
            self.assertEqual(len(lines), 3, lines)  # setup, configure, build
            for line in lines:
                self.assertTrue(line.endswith(" " + os.path.realpath(repo)), line)
        finally:
            shutil.rmtree(root)


if __name__ == "__main__":
    unittest.main()
