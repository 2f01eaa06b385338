// In-memory files (_OvFILE) with a small stdio-like interface, for the script
// file builtins, the secure map loader, the game-state loader and the image
// writer. fopen reads a file whole through the file layer (load_save.h), the
// functions work on the bytes in memory, and fclose of a writing handle writes
// them back whole into the save area.
//
// A handle belongs to one thread at a time; no lock.
//
//   mode letters (any order)  read on open          handle
//   "r"                       bundle, else save     read-only; missing: null
//   "w"  "w+"                 no                    empty, written back
//   "a"  "a+"                 bundle, else save     position at the end, written back
//   "r+" "rw"                 bundle, else save     position 0, written back
//   "t" with any of them: a file starting with the UTF-8 byte-order mark
//   (EF BB BF) starts at position 3.
// A writing mode on a name the save area refuses gives null (with a line on
// rel_csol) rather than a handle whose writes would be lost.
#pragma once

#include <cstddef>

// The bytes of one in-memory file. size is the file's length; the position
// may lie past it (reads there find nothing, a write fills the gap with
// zeros); usedSize is what fclose writes back: the whole file when it was
// read, else 0, raised by every write to the position after it. The bytes are
// never more than kReadFileLimit (load_save.h).
struct OvFileBuffer {
    unsigned char* data; // memory manager, capacity bytes
    int capacity;
    int size;
    int position;
    int usedSize;
};

struct _OvFILE {
    OvFileBuffer buffer;
    bool textMode;  // the mode held "t"
    char* path;     // the name given to fopen (memory manager), writing modes only
    bool writeBack; // fclose writes the buffer to path in the save area
};

namespace LoadSave {

// A new handle (free it with fclose), or null: null name or mode, a missing
// file without a writing mode, a writing mode on a name the save area refuses.
_OvFILE* fopen(const char* name, const char* mode);
// Writes a writing handle's first usedSize bytes back through
// LoadSave::WriteFile (a line on rel_csol when that fails), then frees the
// handle. Null does nothing.
void fclose(_OvFILE* file);
// The position.
int ftell(_OvFILE* file);
// whence 0: offset (not below 0); 1: the position moved by offset (not below
// 0); 2: size - offset for offset >= 0 (a negative offset counts as 0; one past
// the size gives 0); any other whence leaves the position. The result stays
// within 0..kReadFileLimit. Returns the new position (-1 for a null handle).
int fseek(_OvFILE* file, long offset, int whence);
// The position is at or past the end (true for a null handle).
bool ovfeof(_OvFILE* file);
// At the end, or the byte at the position is CR or LF; nothing is consumed.
bool ovfeoln(_OvFILE* file);
// The byte at the position as a signed 8-bit value (0x90 gives -112), moving
// on; at the end -1, and the position still moves one on.
int fgetc(_OvFILE* file);
// Skips white space (ASCII and Unicode space characters), reads a number as
// strtod does and moves past it. *out gets the number (0 when none was
// found); the answer is the number of characters it took, 0 for none.
int freadreal(_OvFILE* file, double* out);
// Copies up to size * count bytes from the position into dst; the bytes copied.
size_t fread(void* dst, size_t size, size_t count, _OvFILE* file);
// Writes size * count bytes at the position (growing the file); the bytes
// written: 0 when the file would pass kReadFileLimit (a line on rel_csol).
size_t fwrite(const void* src, size_t size, size_t count, _OvFILE* file);
// Writes text at the position with every LF not preceded by CR written as
// CR LF; the bytes written after that expansion (0 for an empty or null text).
int fputs(_OvFILE* file, const char* text);

} // namespace LoadSave
