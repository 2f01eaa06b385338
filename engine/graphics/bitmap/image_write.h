// Image writing: 32-bit pixels as PNG files in the save area (the screen,
// surface and sprite saving builtins and the screenshot command) and 24-bit
// BMP file images in memory. Main thread.
#pragma once

// Writes width x height pixels of 4 bytes (red, green, blue, alpha; rows
// top-down, width x 4 bytes apart) as an 8-bit RGBA PNG to the save-area file
// `name`, creating its missing folders. False when the name cannot be mapped
// into the save area or the file cannot be written (silently), or when the
// encoder fails (reported on rel_csol); nothing is written then, so an
// existing file keeps its content.
bool WritePNG32(const char* name, const unsigned char* pixels, int width, int height);

// A new block from the memory manager (the caller frees it) holding a 24-bit
// BMP file of width x height pixels; its byte count goes to *size. Source
// pixels are pixelStride bytes apart and rows width x pixelStride bytes
// apart, top-down; the first three bytes of a pixel are blue, green, red.
// Rows are stored bottom-up, each padded with zeros to a multiple of 4 bytes.
// Null (and *size 0) for a negative size or one too large for a block.
unsigned char* CreateBMP(const unsigned char* pixels, int width, int height, int* size, int pixelStride);

// The PNG encoding that WritePNG32 and CBitmap32::SaveToFile share: width x
// height words (rows top-down, no gap; each word's lowest byte is the first
// sample) as an 8-bit RGBA PNG in a new memory-manager block whose length
// goes to *size. Null on failure, after reporting it on rel_csol with
// "[write_png_file] ..." lines; stageNewlines: the row and end stages' lines
// end in a newline (the bitmap's form) or not (WritePNG32's).
unsigned char* EncodePNG32(const unsigned char* pixels, int width, int height, int* size, bool stageNewlines);
