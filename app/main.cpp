// velmora: hands the command line to the engine.
#include <cstring>

#include "engine/runner/console.h"

int main(int argc, char** argv) {
    // The runner core is not built yet, so no game can be loaded. Like a
    // headless run that finds no game file, "-headless" exits with code 1;
    // a windowed run only reports it.
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-headless") == 0) headless = true;
    rel_csol.Output("velmora: no game is loaded (the runner core is not built yet)\n");
    return headless ? 1 : 0;
}
