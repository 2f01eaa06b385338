// The image decoders as the host's view and the texture layer use them: the
// PNG reader with its one cached decode. Main thread only. Until the decoders
// exist (stubs/image_decoders_stubs.cpp), PNG files are decoded with libpng
// and never scaled.
#pragma once

// Decodes a PNG file in memory into 32-bit RGBA pixels (red in the low byte,
// rows top-down) held by one cached decode: its pixels, or null with width =
// height = -1 when the data is not a PNG that can be read. While a decode is
// cached, it is returned whatever data is passed. allowScale: the image may be
// reduced by the texture scale. Every use ends with FreePNGFile.
unsigned char* ReadPNGFile(const void* data, unsigned size, int* width, int* height, bool allowScale);
// Releases the cached decode.
void FreePNGFile();
