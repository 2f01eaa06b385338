// CStream: the engine's growable in-memory byte stream with typed little-endian
// items, zlib-compressed sections and a hexadecimal text form.
//
// Used by the data structures' text form (main thread) and the sprite loader
// (loader threads). A stream has no lock: one thread uses it at a time.
//
// Storage format (every multi-byte number little-endian); writers and readers
// of saved data depend on it byte for byte:
//   integer             4      signed 32-bit
//   64-bit integer      8      signed 64-bit
//   real                8      IEEE 754 double
//   boolean             4      01/00 then three zero bytes; read back as an
//                              integer, any non-zero value is true
//   text                4 + n  n (no terminator; 0 for a null or empty text), bytes
//   nested stream       4 + n  n, then n bytes
//   compressed section  4 + n  n, then n bytes starting with a zlib stream
//                              (bytes after the zlib stream's end are ignored)
//
// Invariants: size is the length of the storage (not the amount written);
// writing past it grows the storage to max(size * 2, position + n) with
// zero-filled new bytes. Every read stays inside [0, size): counts read from
// the data that point past the end give an empty or null result.
#pragma once

#include <cstdint>

class CStream {
public:
    // A stream of `capacity` zero bytes (no storage for 0), position 0.
    explicit CStream(int64_t capacity = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Releases the storage unless borrowed; size becomes 0, the position stays.
    void Clear();
    // Destroys a stream made with new.
    void Free();

    void* GetMemory() const { return m_data; }
    int GetSize() const { return (int)m_size; }
    int GetPosition() const { return (int)m_position; }
    // Position = p, clamped to [0, size].
    void SetPosition(int64_t p);
    // origin 0: from the start, 1: from the position, 2: from the end; any other
    // origin changes nothing. The result is clamped to [0, size] and returned.
    int64_t Seek(int64_t offset, int origin);

    // Takes `memory` (n bytes) as the storage, position 0. The current storage
    // is released first unless borrowed. The stream then owns the block (it
    // must come from the memory manager) unless the borrowed flag is set.
    void LoadFromMemory(void* memory, int64_t n);
    // Reads the whole file from the save area, else from the bundle, and keeps
    // its bytes from offset `skip` on (skip is clamped to the file's length)
    // in new storage. A missing file only releases the storage. The position is
    // not changed. True when a file was read.
    bool LoadFromFile(const char* path, int skip = 0);
    // Writes bytes 0..position into the file of that name in the save area.
    // False when there is no storage or the write fails.
    bool SaveToFile(const char* path);

    // Copies n bytes from source to the position, growing as needed; result n,
    // 0 for n <= 0, a null source or storage that cannot grow (borrowed storage
    // never grows).
    int64_t Write(const void* source, int64_t n);
    int64_t WriteBuffer(const void* source, int64_t n) { return Write(source, n); }
    // Copies min(n, size - position) bytes to destination; result the count.
    int64_t Read(void* destination, int64_t n);
    int64_t ReadBuffer(void* destination, int64_t n) { return Read(destination, n); }
    // Makes room for n bytes at the position; n, or 0 for n <= 0 or failure.
    int64_t _AllocExtraSpace(int64_t n);

    // Views or copies bytes of source:
    //  n != 0, borrow: becomes a view of the source's next n bytes (n clamped
    //    to what the source has left; own storage is released first), borrowed
    //    set, position at the view's end; the source's position advances.
    //  n != 0, copy: copies min(n, what the source has left) bytes to the
    //    position, advancing both positions.
    //  n == 0: copies the whole source to the position; the source's position
    //    ends at its size.
    // Result: the count viewed or copied. A copy with borrow false makes the
    // stream the owner of its storage (a view first takes a private copy); a
    // copy with borrow true leaves the ownership as it was, since the stream
    // views nothing new.
    int64_t CopyFrom(CStream* source, int64_t n, bool borrow = false);

    // Typed items (layouts in the table above). A write that cannot grow
    // leaves the item unwritten and the position where it was.
    void WriteInteger(int32_t value);
    void WriteInteger64(int64_t value);
    void WriteReal(double value);
    void WriteBoolean(bool value);
    void WriteString(const char* text);
    // A read needs all of its bytes before the size; otherwise 0 (false) and
    // the position stays.
    int32_t ReadInteger();
    int64_t ReadInteger64();
    double ReadReal();
    bool ReadBoolean();
    // A new zero-terminated text from the memory manager (caller frees), or
    // null when fewer than 4 bytes are left, the count is 0, or the count is
    // negative or larger than what is left (then the position goes to the size).
    char* ReadString();
    // As ReadString() into *result, which must be null on entry: a non-null
    // *result is reported through the assert hook and left untouched, and
    // nothing is read.
    void ReadString(char** result);
    // A new stream (caller deletes) made with CopyFrom(this, count), position
    // 0. A count of 0 (also read when nothing is left) copies the whole stream.
    // A negative count or one past the end gives an empty stream and moves the
    // position to the size.
    CStream* ReadStream();

    // Deflates source's bytes from its position to its size into destination
    // at its position. 0, a zlib error code, or -1 when destination cannot grow.
    static int ZCompressStream(CStream* source, CStream* destination, int level = -1);
    // Default bound of ZDecompressStream's output.
    static constexpr int64_t kDefaultMaxInflate = 256LL * 1024 * 1024;
    // Inflates source's bytes from its position to its size into destination
    // at its position. 0 when the zlib stream ended; -3 when the input ends
    // first, asks for a preset dictionary or is corrupt; -4 out of memory; -1
    // when destination cannot grow; -5 (Z_BUF_ERROR) when the output would pass
    // maxOutput bytes.
    static int ZDecompressStream(CStream* source, CStream* destination,
                                 int64_t maxOutput = kDefaultMaxInflate);
    // Appends a compressed section holding the whole of source (offset 0 to its
    // size, default level). Source's position is restored; returns it.
    int64_t WriteCompressedStream(CStream* source);
    // Reads a compressed section and returns a new stream (caller deletes) of
    // exactly the inflated bytes, position 0; null when inflation fails or the
    // count is negative or past the end (the position then goes to the size).
    // A count of 0 inflates the whole stream from offset 0.
    CStream* ReadCompressedStream();
    // Moves the position past a compressed section (clamped to the size);
    // returns the new position.
    int64_t SkipCompressedStream();

    // *result = new text (caller frees) of the bytes 0..position as upper-case
    // hex pairs; null when the position is 0 or less.
    void ConvertToString(char** result);
    // Replaces the storage with the bytes decoded from the leading valid hex
    // pairs of text; position 0. Null or empty text changes nothing.
    void ConvertFromString(const char* text);

    // A section scrambled by its writer: count A, count B, A filler words,
    // 256-byte permutation P, B filler words, length n, n scrambled bytes.
    // Returns a new stream (caller deletes) of the n unscrambled bytes,
    // position 0; null when the table or the n bytes are not all there.
    CStream* ReadEncryptedStream();

    bool m_borrowed = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_data = nullptr;

private:
    // Ensures n bytes fit at the position; false when the storage cannot grow.
    bool Grow(int64_t n);
    int64_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }
};

// "0123456789ABCDEF"[n & 15].
char IntToHex(int n);
// Value of a hex digit: (c & 15) + 9 when bit 0x40 is set, else c & 15.
int Hex2Int(int c);
// True for 0-9, A-F, a-f.
bool isHexdigit(int c);
