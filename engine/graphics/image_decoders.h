// The image decoders as the host's view and the texture layer use them: the
// PNG reader with its one cached decode, the PNG header, the QOI variant
// ("fioq", bzip2-packed "2zoq") and the background decodes of texture pages
// on the job workers. Until the decoders exist
// (stubs/image_decoders_stubs.cpp), PNG files are decoded with libpng and
// never scaled, and QOI files are not decoded.
//
// Pixels: 32-bit RGBA (red in the low byte), rows top-down, no padding.
// Threads: ReadPNGFile and FreePNGFile belong to the main thread; the other
// readers may run on any thread.
#pragma once

// Decodes a PNG file in memory into 32-bit RGBA pixels held by one cached
// decode: its pixels, or null with width = height = -1 when the data is not
// a PNG that can be read. While a decode is cached, it is returned whatever
// data is passed. allowScale: the image may be reduced by the texture scale.
// Every use ends with FreePNGFile.
unsigned char* ReadPNGFile(const void* data, unsigned size, int* width, int* height, bool allowScale);
// Releases the cached decode.
void FreePNGFile();
// The PNG's size from its header; false with -1, -1. The flag is not read.
bool ReadPNGFileHeader(const void* data, unsigned size, int* width, int* height, bool flag);

// The completion of a background decode: the pixels (from the memory
// manager; the callee owns them; null after a failure) and their size (-1,
// -1 after a failure), with the argument the decode was started with. Runs
// on a job worker.
using ImageDecodeCallback = void (*)(unsigned char* pixels, int width, int height, long argument);
// Decodes on a job worker and then calls callback there; the data must stay
// valid until then. False, and no call, when the data, the size or the
// callback is missing or no worker took the job.
bool ReadPNGFileAsync(const void* data, unsigned size, ImageDecodeCallback callback, long argument,
                      bool allowScale);

// A QOI file ("fioq" or "2zoq") into a new buffer (free with FreeQOIFFile),
// or null with -1, -1. The flag is not read.
unsigned char* ReadQOIFFile(const void* data, unsigned size, int* width, int* height, bool flag);
// Width and height from the uint16 values at bytes 4 and 6; false with -1,
// -1 for data shorter than 8 bytes. The flag is not read.
bool ReadQOIFFileHeader(const void* data, unsigned size, int* width, int* height, bool flag);
// As ReadPNGFileAsync for QOI files, never scaled.
bool ReadQOIFFileAsync(const void* data, unsigned size, ImageDecodeCallback callback, long argument,
                       bool flag);
// Frees a QOI pixel buffer (null is ignored).
void FreeQOIFFile(unsigned char* pixels);
