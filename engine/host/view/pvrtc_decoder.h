// Software decoding of PVRTC texture data into RGBA pixels, and the upload of
// legacy PVR texture files into the bound 2D texture. Main thread for the
// upload (it calls OpenGL); the decoder is a pure function any thread may call.
//
// PVRTC data is a grid of 64-bit blocks, each covering 4 x 4 pixels (4 bits a
// pixel) or 8 x 4 pixels (2 bits a pixel), stored in Morton order: the block
// index interleaves the bits of the block row (lower bit) and block column
// over the smaller dimension, with the larger dimension's remaining bits on
// top. A block is two little-endian words:
//   word 0  modulation: 4 bpp, 2 bits a pixel in row order; 2 bpp, 1 bit a
//           pixel, or (mode bit set) 2 bits for each pixel whose x + y is
//           even, the others interpolated from their neighbours
//   word 1  bit 0 the modulation mode; bits 1-15 colour A; bits 16-31
//           colour B. A colour with its top bit set is opaque RGB 5:5:5
//           (colour A 5:5:4); otherwise ARGB 3:4:4:4 (colour A 3:4:4:3)
// Each block's colours A and B sit at the block's centre; a pixel takes both
// colours bilinearly from the four nearest block centres (the image wraps),
// then mixes them by its modulation weight out of 8: 0, 3, 5 or 8; in 4 bpp
// with the mode bit, 0, 4, 4 with alpha 0 (punch-through), or 8.
//
// Legacy PVR file (version 2 header, 52 bytes, uint32 little-endian fields):
//   0 header size, 4 height, 8 width, 24 bits per pixel, 44 the tag "PVR!";
//   the level-0 image data follows the header. Further levels are ignored.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of PVRTC data a width x height image occupies: at least 2 x 2 blocks
// (8 x 8 pixels in 4 bpp, 16 x 8 in 2 bpp). 0 when a dimension is not a
// positive power of two.
size_t PVRTCDataSize(bool do2bitMode, int width, int height);

// Decodes PVRTCDataSize(...) bytes at data into width x height RGBA pixels
// (4 bytes a pixel, red first, rows top-down) at out. Returns the bytes of
// data read, or 0 (nothing written) when a dimension is not a positive power
// of two.
int PVRTDecompressPVRTC(const void* data, int do2bitMode, int width, int height, unsigned char* out);

// What a legacy PVR file's header says, checked against the file's length.
struct PVRFileInfo {
    int width;
    int height;
    bool do2bitMode;   // bit count 2
    size_t dataOffset; // the header size
    size_t dataSize;   // bytes of level-0 data
};
enum class PVRHeaderResult {
    Ok,
    NotPVR,  // no "PVR!" tag (or too short to hold one)
    Invalid, // tagged, but the header does not describe data inside the file
};
// Reads and checks the header of a file of fileSize bytes: the header size
// at least 52 and inside the file, width and height positive powers of two
// no larger than 2^30, and the level-0 data inside the file. On Invalid,
// *reason (when not null) names what failed.
PVRHeaderResult PVRReadHeader(const void* file, size_t fileSize, PVRFileInfo* info, const char** reason);

// Decodes a legacy PVR file and uploads it to level 0 of the texture bound to
// GL_TEXTURE_2D as RGBA unsigned bytes. The two integer arguments (the
// caller's width and height) are not used: the header's are. fileSize is the
// length of the file at `file`; nothing past it is read. A file without the
// "PVR!" tag uploads nothing and logs nothing; a tagged file whose header is
// cut or does not fit the file uploads nothing and logs why. Returns whether
// it uploaded.
bool GLUploadPVRTTexture(int width, int height, const void* file, size_t fileSize);
