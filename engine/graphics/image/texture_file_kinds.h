// The kinds of texture file the texture layer keeps and uploads, told by
// their first bytes, and the headers of the two kinds it reads itself. Any
// thread.
//
//   kind          tag                       layout
//   raw           "RAW " at 0               uint32 width at 4, height at 8, pixel
//                                           format at 12 (1: 16-bit RGBA 4444,
//                                           else 32-bit RGBA), rows from 16
//   PNG           89 'P' 'N' 'G' at 0       a PNG file
//   QOI           "fioq" at 0               the QOI variant (image_decoders.h)
//   packed QOI    "2zoq" at 0               its bzip2-packed form
//   PVR           "PVR!" at 44              legacy PVR (version 2) header:
//                                           uint32 header size at 0, height at
//                                           4, width at 8; data after the header
// The four tags at byte 0 are compared first; only when none matches is the
// PVR tag looked at.
#pragma once

#include <cstddef>

enum class TextureFileKind { Unknown, Raw, PNG, QOIF, PackedQOIF, PVR };

// The kind of a file in memory; Unknown for anything else or too short.
TextureFileKind GetTextureFileKind(const void* data, size_t size);

// A "RAW " file's header, checked against the data.
struct RawTextureFile {
    int width, height;
    bool is4444;                 // 16-bit RGBA 4444 pixels, else 32-bit RGBA
    const unsigned char* pixels; // the rows, inside the file
};
// False (and *out unchanged) unless the data is a "RAW " file whose width
// and height are within the decoders' limits and whose rows all lie in it.
bool ReadRawTextureHeader(const void* data, size_t size, RawTextureFile* out);

// A PVR file's width and height; false (sizes unchanged) unless the tag is
// there, the header lies in the data and the sizes are within the limits.
// The pixel data itself is checked by its upload.
bool ReadPVRTextureSize(const void* data, size_t size, int* width, int* height);
