// Typed writes and checked reads of saved game state over a byte buffer: the
// instance, room, view, background, tile and layer records use them. Every
// value goes through the buffer's typed write or read (little-endian, padded
// to the buffer's alignment). Main thread only.
//
//   notation  buffer type  bytes
//   s32       6            4
//   u32       5            4
//   f32       8            4
//   f64       9            8
//   str       11           text bytes and one zero byte
//   bool      6            an s32: 1 true, 0 false; read as true when > 0
#pragma once

#include <cstdint>

class IBuffer;

class SnapshotWriter {
public:
    explicit SnapshotWriter(IBuffer* buffer) : m_buffer(buffer) {}
    void S32(int32_t n);
    void U32(uint32_t n);
    void F32(float f);
    void F64(double d);
    void Bool(bool b) { S32(b ? 1 : 0); }
    // A null text is written as the empty text.
    void Str(const char* text);

private:
    IBuffer* m_buffer;
};

// Reads that stop at the first value the buffer cannot give, or at the first
// value a caller declares bad (Fail): every later read then answers 0 (or
// null) and ok() stays false, so a record read in one go is checked once at
// its end.
class SnapshotReader {
public:
    explicit SnapshotReader(IBuffer* buffer) : m_buffer(buffer) {}
    int32_t S32();
    uint32_t U32();
    float F32();
    double F64();
    bool Bool() { return S32() > 0; }
    // A new copy of the text (free with OvStrFree), or null after a failure.
    char* Str();
    // A count of records of at least minBytes each: negative counts and
    // counts the rest of the buffer cannot hold fail the read (0 is answered),
    // so nothing is ever allocated for a count the input cannot back.
    int32_t Count(int64_t minBytes);
    // True when bytes more bytes may still follow (64-bit, never overflows).
    bool Fits(int64_t bytes) const { return bytes >= 0 && bytes <= BytesLeft(); }
    int64_t BytesLeft() const;
    void Fail() { m_ok = false; }
    bool ok() const { return m_ok; }
    IBuffer* buffer() const { return m_buffer; }

private:
    double Number(int type);
    IBuffer* m_buffer;
    bool m_ok = true;
};
