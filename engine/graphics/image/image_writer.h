// Image writing: 32-bit pixels as a PNG file in the save area (the screen,
// surface and sprite saving builtins and the screenshot command) and a
// 24-bit BMP file built in memory (bitmap saving). Main thread.
#pragma once

// Writes width x height pixels (red, green, blue, alpha bytes, rows top to
// bottom, width x 4 bytes apart) as an 8-bit RGBA PNG, not interlaced, with
// libpng's default compression, to the name mapped into the save area (its
// missing folders are created). The bytes go through the file layer's
// in-memory file and reach the disk when it is closed. True when the file
// was written. False without a message for a name the save area refuses, a
// file that cannot be opened or no pixels; false with a line on the console
// ("[write_png_file] Error during ...") when libpng fails at a stage or the
// file cannot take the bytes, and then whatever the name held before is kept.
bool WritePNG32(const char* name, const unsigned char* pixels, int width, int height);

// A complete 24-bit BMP file in a new memory-manager block (the caller frees
// it); its size goes to *outSize. Source pixels lie pixelStride bytes apart,
// rows width x pixelStride bytes apart, top to bottom; the first three bytes
// of each pixel are taken in order as blue, green, red.
//
//   offset  size  field
//   0       2     "BM"
//   2       4     file size: 54 + R x height (R = width x 3 rounded up to 4)
//   6       4     0
//   10      4     pixel data offset 54
//   14      4     header size 40
//   18      4     width
//   22      4     height (positive: rows bottom-up)
//   26      2     planes 1
//   28      2     bits per pixel 24
//   30      4     compression 0
//   34      4     image size R x height
//   38      16    resolutions and colour counts 0
//   54            rows, the last source row first, each padded with zeros to R
//
// Null (and *outSize 0) for no pixels, a negative size, a stride below 3
// bytes or a file past 2 GiB.
unsigned char* CreateBMP(const unsigned char* pixels, int width, int height, int* outSize, int pixelStride);
