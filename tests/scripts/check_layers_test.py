#!/usr/bin/env python3
"""scripts/check-layers on small planted trees, and on the repository itself."""
import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(REPO, "scripts", "check-layers")


def run(root, allow=None):
    args = [sys.executable, SCRIPT, "--root", root]
    if allow is not None:
        args += ["--allow", allow]
    return subprocess.run(args, capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def plant(self, files, allow_lines=()):
        root = tempfile.mkdtemp()
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        allow = os.path.join(root, "layers.allow")
        with open(allow, "w") as f:
            f.write("# comment\n" + "".join(line + "\n" for line in allow_lines))
        return root, allow

    def test_the_repository_passes(self):
        result = run(REPO)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_edges(self):
        cases = [
            # (includer, included, allow lines, expected exit)
            ("engine/script/a.cpp", "engine/support/b.h", [], 0),
            ("engine/runner/frame/a.cpp", "engine/runner/rooms/b.h", [], 0),
            ("engine/builtins/a.cpp", "engine/audio/b.h", [], 0),
            ("engine/support/a.cpp", "engine/host/b.h", [], 1),
            ("engine/script/value/a.h", "engine/runner/load/b.h", [], 1),
            ("engine/runner/rooms/a.cpp", "engine/runner/frame/b.h", [], 1),
            ("engine/graphics/a.cpp", "engine/audio/b.h", [], 1),
            ("engine/support/a.cpp", "engine/host/b.h", ["engine/support/a.cpp engine/host/b.h why"], 0),
            ("engine/support/a.cpp", "engine/host/b.h", ["engine/support/* engine/host/* why"], 0),
        ]
        for source, header, allow_lines, expected in cases:
            with self.subTest(source=source, header=header, allow=allow_lines):
                root, allow = self.plant({source: f'#include "{header}"\n', header: "#pragma once\n"},
                                         allow_lines)
                result = run(root, allow)
                self.assertEqual(result.returncode, expected, result.stdout)
                if expected:
                    self.assertIn(f'{source}:1: includes {header}', result.stdout)

    def test_a_line_that_matches_nothing_fails(self):
        root, allow = self.plant({"engine/support/a.cpp": "int a;\n"},
                                 ["engine/support/a.cpp engine/host/b.h no longer needed"])
        result = run(root, allow)
        self.assertEqual(result.returncode, 1)
        self.assertIn("matches no include any more", result.stdout)

    def test_a_line_without_a_reason_is_refused(self):
        root, allow = self.plant({"engine/support/a.cpp": "int a;\n"}, ["engine/support/a.cpp engine/host/b.h"])
        self.assertNotEqual(run(root, allow).returncode, 0)


if __name__ == "__main__":
    unittest.main()
