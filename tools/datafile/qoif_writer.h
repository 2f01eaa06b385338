// Writes texture pages in the engine's QOI variant: "fioq" files and their
// bzip2-packed "2zoq" form (the chunk layout is in the engine's
// engine/graphics/image/qoif_reader.cpp). Fixtures, benchmarks and fuzz seeds
// use it. Any thread.
#pragma once

#include <cstdint>
#include <vector>

// A "fioq" file of width x height RGBA pixels (red in the first byte, rows
// top-down; width and height at most 65535). Runs, index hits and the
// smallest delta chunk that fits are preferred, in that order.
std::vector<uint8_t> EncodeQOIF(const uint8_t* rgba, int width, int height);

// The same file bzip2-packed into a "2zoq" file. An empty vector when bzip2
// fails.
std::vector<uint8_t> EncodePackedQOIF(const uint8_t* rgba, int width, int height);
