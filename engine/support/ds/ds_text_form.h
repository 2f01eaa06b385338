// The text form of the script data structures: values encoded in a byte
// stream (little-endian), the stream written as upper-case hex digit pairs.
//
// Value encoding: an int32 kind word (low 24 bits only: the nested-map and
// nested-list marks are not written), then by kind:
//   0 number, 13 bool      real (8 bytes)
//   1 string               int32 byte count, the bytes (no terminator)
//   2 array                int32 length, then each element encoded alike
//   3 ptr, 10 int64, 15 ref int64 of the payload
//   7 int32                int32
//   5 undefined, others    nothing (others log and read back as undefined)
//
// Version markers: structure base + 1, 2, 3 (stack 100, queue 200, list 300,
// map 400, priority queue 500, grid 600); x03 is written. Reading versions:
// x03 -> 0, x02 -> 3, x01 -> 2, and 1 for legacy reading whatever the marker.
//
// Readers never read outside the decoded bytes: counts are checked against
// the bytes left (every value takes at least 4), array nesting is bounded,
// and a text that ends before its layout does is refused.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/script/value/rvalue.h"

class CStream;
class DS_GCProxy;

// Deepest array nesting written or read; deeper arrays are written empty
// (they may be cyclic) and refuse the read.
constexpr int kDsMaxTextDepth = 128;

// Encodes one value at the stream's position. Unsupported kinds write only
// their kind word and log "Attempting to WriteValue for unsupported type %d\n".
void WriteValue(CStream* stream, const RValue* value);

// Releases value, then decodes one value of the given reading version into
// it. False when the bytes run out, a count is impossible or arrays nest too
// deeply; value is then undefined. Unsupported kinds log "Attempting to
// ReadValue for unsupported type %d\n" and read as undefined.
bool ReadValue(RValue* value, CStream* stream, int version);

// --- helpers shared by the structures' WriteToString / ReadFromString ------------
// A stream holding base + 3 as its marker, ready for the layout.
void DsBeginWrite(CStream* stream, int base);
// *text = the stream's bytes as hex (new text, caller frees).
void DsEndWrite(CStream* stream, char** text);
// Decodes text into stream and reads its marker: the reading version for a
// marker base + 1..3 (1 when legacy), else -1.
int DsBeginRead(CStream* stream, const char* text, int base, bool legacy);
// Reads an int32 count that at least `perItem` bytes each of what is left
// could hold; false (nothing usable) otherwise.
bool DsReadCount(CStream* stream, int32_t* count, int perItem = 4);
// Reads n values into a new block (*out, null for n = 0; free with
// DsFreeValues). False when any value fails; nothing is kept then.
bool DsReadValues(CStream* stream, int32_t n, int version, RValue** out);
// Releases n values of a block and frees it.
void DsFreeValues(RValue* block, int32_t n);
// Moves n values read from text into dst (whose slots hold no references):
// each is copied with the structure's proxy on the context stack (the proxy
// made at the first collectable value) and then released from src.
void DsTakeValues(RValue* dst, RValue* src, int32_t n, DS_GCProxy*& proxy, int dsKind, void* owner);
