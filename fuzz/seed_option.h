// The fuzz targets' "--write-seeds DIR" option: the target writes its seed
// corpus into DIR and the program ends, instead of fuzzing.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

inline void HandleWriteSeeds(int argc, char** argv, void (*writeSeeds)(const std::string& dir)) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--write-seeds") == 0) {
            writeSeeds(argv[i + 1]);
            std::exit(0);
        }
    }
}
