// Table-driven CRC-32 (reflected, polynomial 0xEDB88320) for data-structure map
// keys, buffer checksums and reliable-UDP packets.
//
// The register starts at 0xFFFFFFFF and is returned without the final
// inversion: every result is the bitwise complement of the standard CRC-32 of
// the same bytes, and can be passed back as `start` to continue over more bytes.
//
// InitFastCRC must have run before any CalcCRC (the runner calls it at start-up,
// the data-structure map before hashing). After that any thread may call them.
#pragma once

#include <cstdint>

// Builds the shared table once; later calls (from any thread) do nothing.
void InitFastCRC();
// Recomputes every entry bit by bit (the byte table, and the tables that fold
// in eight bytes at once from it); true when all match.
bool CheckFastCRC();

// Over the bytes of a zero-terminated text (null: 0xFFFFFFFF / start unchanged).
uint32_t CalcCRC(const char* text);
uint32_t CalcCRC(const char* text, uint32_t start);
// Over n bytes: from 0xFFFFFFFF, or continuing from start. n <= 0 gives the
// starting value. (A char pointer with an int count is ambiguous with the text
// form on purpose: cast to const void* for a byte range.)
uint32_t CalcCRC(const void* bytes, int n);
uint32_t CalcCRC(const void* bytes, int n, uint32_t start);
// Over the bytes of the number, least significant first.
uint32_t CalcCRC(int value);
uint32_t CalcCRC(uint64_t value);
// As CalcCRC(text); 0xFFFFFFFF for a null text.
uint32_t CalcCRC_string(const char* text);
