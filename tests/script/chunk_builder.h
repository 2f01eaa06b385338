// A small byte builder for data-file chunk fixtures: a file image whose texts
// come first (so their offsets are known while the chunk is written) and one
// chunk after them, all little-endian.
//
//   ChunkFile f;
//   uint32_t name = f.Text("en");
//   f.chunk.S32(1).U32(name);
//   f.Finish("LANG");
//   Reader(f.Content(), f.ContentSize(), f.Data(), f.Size());
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testchunks {

class ChunkBytes {
public:
    ChunkBytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    ChunkBytes& S32(int32_t v) { return U32(uint32_t(v)); }
    ChunkBytes& U64(uint64_t v) { return U32(uint32_t(v)).U32(uint32_t(v >> 32)); }
    // n zero bytes.
    ChunkBytes& Zeros(size_t n) {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    // Overwrites the 4 bytes at offset (which must already exist).
    ChunkBytes& PutU32(size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes.at(offset + i) = uint8_t(v >> (8 * i));
        return *this;
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class ChunkFile {
public:
    // The image starts with an 8-byte file header, so no text sits at offset 0.
    ChunkFile() : m_image{'F', 'O', 'R', 'M', 0, 0, 0, 0} {}

    // Appends a zero-terminated text to the image and returns its offset.
    uint32_t Text(const std::string& text) {
        uint32_t at = uint32_t(m_image.size());
        m_image.insert(m_image.end(), text.begin(), text.end());
        m_image.push_back(0);
        return at;
    }
    // Appends bytes without a terminator and returns their offset.
    uint32_t Raw(const std::string& bytes) {
        uint32_t at = uint32_t(m_image.size());
        m_image.insert(m_image.end(), bytes.begin(), bytes.end());
        return at;
    }
    // Appends the chunk (tag, length, content) to the image.
    void Finish(const char* tag) {
        m_image.insert(m_image.end(), tag, tag + 4);
        uint32_t n = uint32_t(chunk.Size());
        for (int i = 0; i < 4; ++i)
            m_image.push_back(uint8_t(n >> (8 * i)));
        m_content = m_image.size();
        m_image.insert(m_image.end(), chunk.Bytes().begin(), chunk.Bytes().end());
        m_contentSize = n;
    }

    ChunkBytes chunk;

    unsigned char* Data() { return m_image.data(); }
    uint32_t Size() const { return uint32_t(m_image.size()); }
    unsigned char* Content() { return m_image.data() + m_content; }
    uint32_t ContentSize() const { return m_contentSize; }

private:
    std::vector<unsigned char> m_image;
    size_t m_content = 0;
    uint32_t m_contentSize = 0;
};

} // namespace testchunks
