// velmora: hands the command line to the host.
#include "engine/host/app/host.h"

int main(int argc, char** argv) {
    return Host_Main(argc, argv);
}
