// CStream: storage, raw and typed items, compressed sections, hex text form.
#include "engine/support/bytes/stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/support/files/load_save.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

namespace {

constexpr int kZChunk = 16384;

void* ZAlloc(void*, uInt count, uInt size) {
    return OV_CALLOC((size_t)count * size);
}
void ZFree(void*, void* p) {
    OV_FREE(p);
}

void ZHooks(z_stream& strm) {
    memset(&strm, 0, sizeof strm);
    strm.zalloc = ZAlloc;
    strm.zfree = ZFree;
    strm.opaque = nullptr;
}

} // namespace

CStream::CStream(int64_t capacity) {
    if (capacity > 0) {
        m_data = (uint8_t*)OV_CALLOC((size_t)capacity);
        if (m_data) m_size = capacity;
    }
}

CStream::~CStream() {
    Clear();
}

void CStream::Clear() {
    if (!m_borrowed) OV_FREE(m_data);
    m_data = nullptr;
    m_size = 0;
}

void CStream::Free() {
    delete this;
}

void CStream::SetPosition(int64_t p) {
    m_position = std::clamp<int64_t>(p, 0, m_size);
}

int64_t CStream::Seek(int64_t offset, int origin) {
    switch (origin) {
    case 0:
        SetPosition(offset);
        break;
    case 1:
        SetPosition(m_position + offset);
        break;
    case 2:
        SetPosition(m_size + offset);
        break;
    default:
        break;
    }
    return m_position;
}

void CStream::LoadFromMemory(void* memory, int64_t n) {
    Clear();
    m_data = (uint8_t*)memory;
    m_size = memory ? std::max<int64_t>(n, 0) : 0;
    m_position = 0;
}

bool CStream::LoadFromFile(const char* path, int skip) {
    Clear();
    unsigned len = 0;
    unsigned char* file = nullptr;
    if (LoadSave::SaveFileExists(path)) file = LoadSave::ReadSaveFile(path, &len);
    if (!file) file = LoadSave::ReadBundleFile(path, &len);
    if (!file) return false;

    // A skip past the end (or a negative one) must not make the size negative.
    int64_t from = std::clamp<int64_t>(skip, 0, len);
    int64_t n = (int64_t)len - from;
    m_borrowed = false;
    if (n > 0) {
        m_data = (uint8_t*)OV_CALLOC((size_t)n);
        if (m_data) {
            memcpy(m_data, file + from, (size_t)n);
            m_size = n;
        }
    }
    OV_FREE(file);
    return true;
}

bool CStream::SaveToFile(const char* path) {
    if (!m_data) return false;
    int64_t n = std::min(m_position, m_size);
    return LoadSave::WriteFile(path, m_data, (int)n);
}

bool CStream::Grow(int64_t n) {
    if (m_size - m_position >= n) return true;
    if (m_borrowed) return false;
    int64_t want = std::max(m_size * 2, m_position + n);
    uint8_t* p = (uint8_t*)OV_REALLOC(m_data, (size_t)want);
    if (!p) return false;
    // New bytes are zero whatever the allocator does: gaps left by a position
    // past the old size read back as zero.
    memset(p + m_size, 0, (size_t)(want - m_size));
    m_data = p;
    m_size = want;
    return true;
}

int64_t CStream::_AllocExtraSpace(int64_t n) {
    if (n <= 0 || !Grow(n)) return 0;
    return n;
}

int64_t CStream::Write(const void* source, int64_t n) {
    if (n <= 0 || !source || !Grow(n)) return 0;
    memmove(m_data + m_position, source, (size_t)n);
    m_position += n;
    return n;
}

int64_t CStream::Read(void* destination, int64_t n) {
    if (!destination || n <= 0) return 0;
    int64_t count = std::min(n, Remaining());
    if (count <= 0) return 0;
    memcpy(destination, m_data + m_position, (size_t)count);
    m_position += count;
    return count;
}

int64_t CStream::CopyFrom(CStream* source, int64_t n, bool borrow) {
    if (!source || source == this) return 0;

    if (borrow && n != 0) {
        Clear();
        m_borrowed = true;
        int64_t count = std::clamp<int64_t>(n, 0, source->Remaining());
        m_data = count > 0 ? source->m_data + source->m_position : nullptr;
        m_size = count;
        m_position = count;
        source->m_position += count;
        return count;
    }
    if (!borrow && m_borrowed) {
        // Leaving a view: the storage is someone else's, so keep a private copy
        // rather than ever reallocating or freeing it.
        if (m_data) {
            uint8_t* own = (uint8_t*)OV_CALLOC((size_t)m_size);
            if (!own) return 0;
            memcpy(own, m_data, (size_t)m_size);
            m_data = own;
        }
        m_borrowed = false;
    }

    if (n != 0) {
        int64_t count = std::min(n, source->Remaining());
        if (count <= 0) return 0;
        if (!Grow(count)) return 0;
        memcpy(m_data + m_position, source->m_data + source->m_position, (size_t)count);
        m_position += count;
        source->m_position += count;
        return count;
    }

    source->m_position = 0;
    int64_t count = source->m_size;
    if (count > 0 && Grow(count)) {
        memcpy(m_data + m_position, source->m_data, (size_t)count);
        m_position += count;
    } else {
        count = 0;
    }
    source->m_position = source->m_size;
    return count;
}

void CStream::WriteInteger(int32_t value) {
    Write(&value, sizeof value);
}
void CStream::WriteInteger64(int64_t value) {
    Write(&value, sizeof value);
}
void CStream::WriteReal(double value) {
    Write(&value, sizeof value);
}

void CStream::WriteBoolean(bool value) {
    int32_t word = value ? 1 : 0;
    Write(&word, sizeof word);
}

void CStream::WriteString(const char* text) {
    int32_t n = text ? (int32_t)strlen(text) : 0;
    // Count and bytes go in together so a failed growth leaves nothing behind.
    if (_AllocExtraSpace(4 + (int64_t)n) == 0) return;
    Write(&n, 4);
    Write(text, n);
}

// Little-endian host: every typed item is its in-memory bytes.
template <typename T> static T ReadItem(CStream& s) {
    T value{};
    if (s.m_size - s.m_position < (int64_t)sizeof(T) || s.m_position < 0) return value;
    memcpy(&value, s.m_data + s.m_position, sizeof(T));
    s.m_position += sizeof(T);
    return value;
}

int32_t CStream::ReadInteger() {
    return ReadItem<int32_t>(*this);
}
int64_t CStream::ReadInteger64() {
    return ReadItem<int64_t>(*this);
}
double CStream::ReadReal() {
    return ReadItem<double>(*this);
}
bool CStream::ReadBoolean() {
    return ReadItem<int32_t>(*this) != 0;
}

char* CStream::ReadString() {
    if (Remaining() < 4) return nullptr;
    int32_t n = ReadInteger();
    if (n == 0) return nullptr;
    if (n < 0 || n > Remaining()) {
        // A count that does not fit is broken data, not a short text.
        m_position = m_size;
        return nullptr;
    }
    char* text = (char*)OV_CALLOC((size_t)n + 1);
    if (!text) return nullptr;
    Read(text, n);
    return text;
}

void CStream::ReadString(char** result) {
    if (!result) return;
    // Refusing keeps the caller's text alive: it may not be ours to free.
    OV_ASSERT_NAMED(*result == nullptr, "Result == NULL", __FILE__, __LINE__);
    if (*result != nullptr) return;
    *result = ReadString();
}

CStream* CStream::ReadStream() {
    int32_t n = ReadInteger();
    CStream* result = new CStream(0);
    if (n < 0 || n > Remaining()) {
        m_position = m_size;
        return result;
    }
    result->CopyFrom(this, n);
    result->m_position = 0;
    return result;
}

int CStream::ZCompressStream(CStream* source, CStream* destination, int level) {
    z_stream strm;
    ZHooks(strm);
    int ret = deflateInit(&strm, level);
    if (ret != Z_OK) return ret;

    unsigned char out[kZChunk];
    int flush;
    do {
        int64_t take = std::min<int64_t>(kZChunk, source->Remaining());
        strm.next_in = take > 0 ? source->m_data + source->m_position : nullptr;
        strm.avail_in = (uInt)std::max<int64_t>(take, 0);
        if (take > 0) source->m_position += take;
        flush = source->m_position >= source->m_size ? Z_FINISH : Z_NO_FLUSH;
        do {
            strm.avail_out = kZChunk;
            strm.next_out = out;
            ret = deflate(&strm, flush);
            OV_ASSERT_NAMED(ret != Z_STREAM_ERROR, "ret != Z_STREAM_ERROR", __FILE__, __LINE__);
            if (ret == Z_STREAM_ERROR) {
                deflateEnd(&strm);
                return Z_STREAM_ERROR;
            }
            int64_t have = kZChunk - strm.avail_out;
            if (have > 0 && destination->Write(out, have) != have) {
                deflateEnd(&strm);
                return -1;
            }
        } while (strm.avail_out == 0);
        OV_ASSERT_NAMED(strm.avail_in == 0, "strm.avail_in == 0", __FILE__, __LINE__);
    } while (flush != Z_FINISH);
    OV_ASSERT_NAMED(ret == Z_STREAM_END, "ret == Z_STREAM_END", __FILE__, __LINE__);

    deflateEnd(&strm);
    return Z_OK;
}

int CStream::ZDecompressStream(CStream* source, CStream* destination, int64_t maxOutput) {
    z_stream strm;
    ZHooks(strm);
    int ret = inflateInit(&strm);
    if (ret != Z_OK) return ret;

    unsigned char out[kZChunk];
    int64_t produced = 0;
    while (source->Remaining() > 0) {
        int64_t take = std::min<int64_t>(kZChunk, source->Remaining());
        strm.next_in = source->m_data + source->m_position;
        strm.avail_in = (uInt)take;
        source->m_position += take;
        do {
            strm.avail_out = kZChunk;
            strm.next_out = out;
            ret = inflate(&strm, Z_NO_FLUSH);
            OV_ASSERT_NAMED(ret != Z_STREAM_ERROR, "ret != Z_STREAM_ERROR", __FILE__, __LINE__);
            switch (ret) {
            case Z_STREAM_ERROR:
            case Z_NEED_DICT:
            case Z_DATA_ERROR:
            case Z_MEM_ERROR:
                inflateEnd(&strm);
                return ret == Z_NEED_DICT ? Z_DATA_ERROR : ret;
            default:
                break;
            }
            int64_t have = kZChunk - strm.avail_out;
            // Bounded so that a small section cannot expand without limit.
            if (produced + have > maxOutput) {
                inflateEnd(&strm);
                return Z_BUF_ERROR;
            }
            if (have > 0 && destination->Write(out, have) != have) {
                inflateEnd(&strm);
                return -1;
            }
            produced += have;
        } while (strm.avail_out == 0 && ret != Z_STREAM_END);
        if (ret == Z_STREAM_END) {
            inflateEnd(&strm);
            return Z_OK;
        }
    }
    inflateEnd(&strm);
    return Z_DATA_ERROR;
}

int64_t CStream::WriteCompressedStream(CStream* source) {
    int64_t saved = source->m_position;
    source->m_position = 0;
    CStream packed(0);
    ZCompressStream(source, &packed);
    source->m_position = saved;

    // The count is the temporary stream's size: zero bytes after the deflate
    // output are part of the stored format, and readers ignore them.
    if (_AllocExtraSpace(4 + packed.m_size) != 0) {
        int32_t n = (int32_t)packed.m_size;
        Write(&n, 4);
        Write(packed.m_data, packed.m_size);
    }
    return saved;
}

CStream* CStream::ReadCompressedStream() {
    int32_t n = ReadInteger();
    dbg_csol.Output("ZDecompressStream %d\n", n);
    if (n < 0 || n > Remaining()) {
        m_position = m_size;
        return nullptr;
    }

    CStream* result = new CStream(0);
    int ret;
    if (n != 0) {
        CStream view(0);
        view.CopyFrom(this, n, true);
        view.m_position = 0;
        ret = ZDecompressStream(&view, result);
    } else {
        m_position = 0;
        ret = ZDecompressStream(this, result);
        m_position = m_size;
    }
    if (ret != Z_OK) {
        delete result;
        return nullptr;
    }

    // The result holds exactly the inflated bytes, not the growth slack.
    int64_t len = result->m_position;
    if (len < result->m_size) {
        uint8_t* p = (uint8_t*)OV_REALLOC(result->m_data, (size_t)len);
        if (p || len == 0) {
            result->m_data = p;
            result->m_size = len;
        }
    }
    result->m_position = 0;
    dbg_csol.Output("Done ZDecompressStream\n");
    return result;
}

int64_t CStream::SkipCompressedStream() {
    int32_t n = 0;
    if (Remaining() >= 4) memcpy(&n, m_data + m_position, 4);
    if (n < 0)
        m_position = m_size;
    else
        SetPosition(m_position + 4 + (int64_t)n);
    return m_position;
}

void CStream::ConvertToString(char** result) {
    if (!result) return;
    *result = nullptr;
    int64_t n = std::min(m_position, m_size);
    if (n <= 0) return;
    char* text = (char*)OV_ALLOC((size_t)(2 * n + 1));
    if (!text) return;
    for (int64_t i = 0; i < n; ++i) {
        text[2 * i] = IntToHex(m_data[i] >> 4);
        text[2 * i + 1] = IntToHex(m_data[i]);
    }
    text[2 * n] = '\0';
    *result = text;
}

void CStream::ConvertFromString(const char* text) {
    if (!text || !*text) return;
    size_t valid = 0;
    while (text[valid] && text[valid + 1] && isHexdigit(text[valid]) && isHexdigit(text[valid + 1]))
        valid += 2;

    int64_t n = (int64_t)(valid / 2);
    Clear();
    m_borrowed = false;
    m_position = 0;
    if (n == 0) return;
    m_data = (uint8_t*)OV_ALLOC((size_t)n);
    if (!m_data) return;
    m_size = n;
    for (int64_t i = 0; i < n; ++i)
        m_data[i] = (uint8_t)((Hex2Int(text[2 * i]) << 4) | Hex2Int(text[2 * i + 1]));
}

CStream* CStream::ReadEncryptedStream() {
    // Filler counts come from the data: skip at most what is left.
    auto skipWords = [this](int32_t count) {
        if (count > 0) SetPosition(m_position + std::min<int64_t>(4LL * count, Remaining()));
    };
    int32_t a = ReadInteger();
    int32_t b = ReadInteger();
    skipWords(a);
    uint8_t perm[256];
    if (Read(perm, 256) != 256) return nullptr;
    skipWords(b);
    int32_t n = ReadInteger();
    if (n < 0 || n > Remaining()) {
        m_position = m_size;
        return nullptr;
    }

    CStream* result = new CStream(n);
    if (n > 0 && !result->m_data) {
        delete result;
        return nullptr;
    }
    Read(result->m_data, n);
    uint8_t* s = result->m_data;

    uint8_t inverse[256] = {};
    for (int i = 0; i < 256; ++i)
        inverse[perm[i]] = (uint8_t)i;
    // Descending, so s[x - 1] is still the scrambled byte when s[x] is undone.
    for (int64_t x = n - 1; x >= 1; --x)
        s[x] = (uint8_t)(inverse[s[x]] - (uint8_t)x - s[x - 1]);
    for (int64_t i = n - 1; i >= 0; --i) {
        int64_t j = std::max<int64_t>(0, i - perm[i & 255]);
        std::swap(s[i], s[j]);
    }
    return result;
}

char IntToHex(int n) {
    return "0123456789ABCDEF"[n & 15];
}

int Hex2Int(int c) {
    return (c & 0x40) ? (c & 15) + 9 : (c & 15);
}

bool isHexdigit(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
