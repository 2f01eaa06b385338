// One chunk written by the data-file writer as the only chunk of a file image
// (its strings pooled after it), located for the chunk readers that take the
// chunk's content and the whole file. Tests that break a chunk patch its
// words in place.
//
//   WrittenChunk w(datafile::LanguagesChunk(langs));
//   Reader(w.Content(), w.ContentSize(), w.Data(), w.Size());
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/datafile/writer.h"

namespace testchunks {

class WrittenChunk {
public:
    explicit WrittenChunk(datafile::Chunk chunk) {
        datafile::GameDataFile file;
        file.Add(std::move(chunk));
        m_image = file.Build();
    }

    unsigned char* Data() { return m_image.data(); }
    uint32_t Size() const { return uint32_t(m_image.size()); }
    // The chunk follows the 8-byte file header: tag, length, then the content.
    unsigned char* Content() { return m_image.data() + kContentAt; }
    uint32_t ContentSize() const { return U32(kContentAt - 4); }
    // File offset of the chunk's content.
    static constexpr uint32_t kContentAt = 16;

    // The little-endian word at file offset `at`, read and overwritten.
    uint32_t U32(size_t at) const {
        uint32_t v;
        memcpy(&v, &m_image.at(at + 3) - 3, 4);
        return v;
    }
    void PutU32(size_t at, uint32_t v) { memcpy(&m_image.at(at + 3) - 3, &v, 4); }

private:
    std::vector<unsigned char> m_image;
};

} // namespace testchunks
