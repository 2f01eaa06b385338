// mkgamedata: writes a game data file from a JSON description.
#include "tools/datafile/json_description.h"

int main(int argc, char** argv) {
    return datafile::RunCommandLine(argc, argv);
}
