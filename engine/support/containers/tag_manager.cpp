// Asset tags: TAGS chunk reader, interning, queries and run-time changes.
#include "engine/support/containers/tag_manager.h"

#include <cstring>

#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/support_services.h"

CTagManager::TextMap* CTagManager::ms_pTagTexts = nullptr;
CTagManager::AssetMap* CTagManager::ms_pAssetTags = nullptr;

namespace {

constexpr uint32_t kTagsVersion = 1;

// The loaded data file. Interned texts inside it belong to the file; every
// other interned text is a copy this manager made and must release.
const unsigned char* s_fileBase = nullptr;
uint32_t s_fileSize = 0;

bool OwnsText(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    return !(s_fileBase != nullptr && p >= s_fileBase && p < s_fileBase + s_fileSize);
}

uint32_t ReadU32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int AssetKey(int index, int type) {
    return (int)(((uint32_t)type << 24) | ((uint32_t)index & 0xFFFFFFu));
}

bool ListHas(const STagList* list, const char* tag) {
    for (int i = 0; i < list->m_count; ++i)
        if (list->m_pTags[i] == tag) return true;
    return false;
}

bool ListHasAny(const STagList* list, const char* const* tags, int n) {
    for (int i = 0; i < n; ++i)
        if (ListHas(list, tags[i])) return true;
    return false;
}

// Checks a TAGS chunk completely before anything is kept, so a corrupt chunk
// leaves the maps empty. Every offset counts from the file start.
class ChunkCheck {
public:
    ChunkCheck(const unsigned char* chunk, uint32_t size, const unsigned char* file, uint32_t fileSize)
        : m_chunk(chunk), m_size(size), m_file(file), m_fileSize(fileSize) {}

    bool Run() {
        uint32_t tagCount, assetCount;
        if (!Count(4, tagCount)) return false;
        uint32_t at = 8;
        for (uint32_t i = 0; i < tagCount; ++i, at += 4)
            if (!Text(ReadU32(m_chunk + at), "tag text", at)) return false;
        if (!Count(at, assetCount)) return false;
        at += 4;
        for (uint32_t i = 0; i < assetCount; ++i, at += 4)
            if (!Record(ReadU32(m_chunk + at), at)) return false;
        return true;
    }

private:
    // A count at chunk offset `at` whose entries (u32 each) and the next word fit in the chunk.
    bool Count(uint32_t at, uint32_t& count) {
        if ((uint64_t)at + 4 > m_size) return Fail("chunk ends before the count", at);
        int32_t value = (int32_t)ReadU32(m_chunk + at);
        if (value < 0) return Fail("negative count", at);
        count = (uint32_t)value;
        // The tag table is followed by the asset count; the asset table ends the chunk.
        uint64_t need = (uint64_t)at + 4 + (uint64_t)count * 4 + (at == 4 ? 4 : 0);
        if (need > m_size) return Fail("count runs past the chunk end", at);
        return true;
    }

    bool Text(uint32_t offset, const char* what, uint32_t at) {
        if (offset == 0) return true;
        if (m_file == nullptr || offset >= m_fileSize) return Fail(what, at, offset);
        if (memchr(m_file + offset, 0, m_fileSize - offset) == nullptr) return Fail(what, at, offset);
        return true;
    }

    bool Record(uint32_t offset, uint32_t at) {
        if (offset == 0) return true;
        if (m_file == nullptr || (uint64_t)offset + 8 > m_fileSize) return Fail("asset record", at, offset);
        int32_t n = (int32_t)ReadU32(m_file + offset + 4);
        if (n < 0 || (uint64_t)offset + 8 + (uint64_t)n * 4 > m_fileSize)
            return Fail("asset record tag count", at, offset);
        for (int32_t i = 0; i < n; ++i)
            if (!Text(ReadU32(m_file + offset + 8 + 4 * (uint32_t)i), "asset tag text", at)) return false;
        return true;
    }

    static bool Fail(const char* what, uint32_t at) {
        rel_csol.Output("TAGS chunk is corrupt: %s at chunk offset %u\n", what, at);
        return false;
    }
    static bool Fail(const char* what, uint32_t at, uint32_t offset) {
        rel_csol.Output(
            "TAGS chunk is corrupt: %s offset %u (at chunk offset %u) runs outside the data file\n", what,
            offset, at);
        return false;
    }

    const unsigned char* m_chunk;
    uint32_t m_size;
    const unsigned char* m_file;
    uint32_t m_fileSize;
};

// The interned pointer of a text of the data file, interning it in place when new.
const char* InternFileText(CTagManager::TextMap* texts, const char* text) {
    if (const char** found = texts->Find(text)) return *found;
    if (*text == '\0') return text;
    texts->Insert(text, text);
    return text;
}

// Walks the asset lists in slot order and gathers pick(key, item) for each
// asset carrying any of the n interned tags. The array starts with room for
// 256 entries and doubles; the caller frees it.
template <typename T, typename Pick>
T* CollectAssets(const char* const* tags, int n, int* resultCount, Pick pick) {
    int capacity = 256, used = 0;
    T* out = static_cast<T*>(OV_ALLOC(sizeof(T) * (size_t)capacity));
    const CTagManager::AssetMap* assets = CTagManager::ms_pAssetTags;
    for (int i = 0; assets && out && i < assets->m_curSize; ++i) {
        const auto& e = assets->m_elements[i];
        if (e.hash == 0 || !ListHasAny(&e.v, tags, n)) continue;
        T item;
        if (!pick((uint32_t)e.k, item)) continue;
        if (used == capacity) {
            T* grown = static_cast<T*>(OV_REALLOC(out, sizeof(T) * (size_t)capacity * 2));
            if (grown == nullptr) break;
            out = grown;
            capacity *= 2;
        }
        out[used++] = item;
    }
    *resultCount = out ? used : 0;
    return out;
}

} // namespace

void CTagManager::EnsureMaps() {
    if (ms_pTagTexts == nullptr) ms_pTagTexts = new TextMap();
    if (ms_pAssetTags == nullptr) ms_pAssetTags = new AssetMap();
}

bool CTagManager::LoadFromChunk(const unsigned char* chunk, uint32_t size, const unsigned char* file,
                                uint32_t fileSize) {
    Clean();
    EnsureMaps();

    if (chunk == nullptr || size < 4) {
        rel_csol.Output("TAGS chunk is corrupt: chunk ends before the version at chunk offset 0\n");
        return false;
    }
    uint32_t version = ReadU32(chunk);
    if (version != kTagsVersion) {
        rel_csol.Output("unknown TAGS_VERSION:%d expected:%d\n", (int)version, (int)kTagsVersion);
        return false;
    }
    if (!ChunkCheck(chunk, size, file, fileSize).Run()) return false;

    s_fileBase = file;
    s_fileSize = fileSize;

    uint32_t tagCount = ReadU32(chunk + 4);
    uint32_t at = 8;
    for (uint32_t i = 0; i < tagCount; ++i, at += 4) {
        uint32_t offset = ReadU32(chunk + at);
        if (offset != 0) InternFileText(ms_pTagTexts, reinterpret_cast<const char*>(file + offset));
    }
    uint32_t assetCount = ReadU32(chunk + at);
    at += 4;
    for (uint32_t i = 0; i < assetCount; ++i, at += 4) {
        uint32_t offset = ReadU32(chunk + at);
        if (offset == 0) continue;
        const unsigned char* record = file + offset;
        int key = (int)ReadU32(record);
        int n = (int)ReadU32(record + 4);
        STagList list{n, n, nullptr};
        if (n > 0) {
            list.m_pTags = static_cast<const char**>(OV_CALLOC(sizeof(const char*) * (size_t)n));
            if (list.m_pTags == nullptr) list.m_count = list.m_capacity = 0;
            for (int t = 0; t < list.m_count; ++t) {
                uint32_t textOffset = ReadU32(record + 8 + 4 * (uint32_t)t);
                // Entries go through the text map so that equal texts at
                // different places in the file are still one tag.
                if (textOffset != 0)
                    list.m_pTags[t] =
                        InternFileText(ms_pTagTexts, reinterpret_cast<const char*>(file + textOffset));
            }
        }
        // A key listed twice keeps its last list; the earlier array is released.
        if (STagList* old = ms_pAssetTags->Find(key)) OV_FREE(old->m_pTags);
        ms_pAssetTags->Insert(key, list);
    }
    return true;
}

void CTagManager::Clean() {
    if (ms_pAssetTags) {
        for (int i = 0; i < ms_pAssetTags->m_curSize; ++i)
            if (ms_pAssetTags->m_elements[i].hash != 0) OV_FREE(ms_pAssetTags->m_elements[i].v.m_pTags);
        delete ms_pAssetTags;
        ms_pAssetTags = nullptr;
    }
    if (ms_pTagTexts) {
        for (int i = 0; i < ms_pTagTexts->m_curSize; ++i) {
            const auto& e = ms_pTagTexts->m_elements[i];
            if (e.hash != 0 && OwnsText(e.k)) OV_FREE(const_cast<char*>(e.k));
        }
        delete ms_pTagTexts;
        ms_pTagTexts = nullptr;
    }
    s_fileBase = nullptr;
    s_fileSize = 0;
}

// Rewrites the first entries of tags with the interned pointers of the known
// texts, in order, and answers how many. With intern, unknown non-empty texts
// are copied and interned; otherwise they are dropped. Null texts are dropped.
int CTagManager::InternTags(const char** tags, int count, bool intern) {
    if (intern) EnsureMaps();
    if (ms_pTagTexts == nullptr || tags == nullptr) return 0;
    int out = 0;
    for (int i = 0; i < count; ++i) {
        const char* text = tags[i];
        if (text == nullptr) continue;
        if (const char** found = ms_pTagTexts->Find(text)) {
            tags[out++] = *found;
        } else if (intern && *text != '\0') {
            size_t length = strlen(text) + 1;
            char* copy = static_cast<char*>(OV_ALLOC(length));
            if (copy == nullptr) continue;
            memcpy(copy, text, length);
            ms_pTagTexts->Insert(copy, copy);
            tags[out++] = copy;
        }
    }
    return out;
}

STagList* CTagManager::GetTags(int index, int type) {
    return ms_pAssetTags ? ms_pAssetTags->Find(AssetKey(index, type)) : nullptr;
}

// With all: false when any text is unknown, true when none is given, else
// whether every tag is on the list. Without: false when no text is known,
// else whether any is on the list. An empty list answers false.
bool CTagManager::AssetHasTags(int index, int type, const char** tags, int count, bool all) {
    const STagList* list = GetTags(index, type);
    if (list == nullptr || list->m_count == 0) return false;
    if (count < 0) count = 0;
    int n = InternTags(tags, count, false);
    if (all) {
        if (n < count) return false;
        for (int i = 0; i < n; ++i)
            if (!ListHas(list, tags[i])) return false;
        return true;
    }
    return n > 0 && ListHasAny(list, tags, n);
}

bool CTagManager::AddTags(int index, int type, const char** tags, int count) {
    if (index < 0) return false;
    int n = InternTags(tags, count, true);
    int key = AssetKey(index, type);
    STagList* list = ms_pAssetTags->Find(key);
    if (list == nullptr) {
        ms_pAssetTags->Insert(key, STagList{0, 0, nullptr});
        list = ms_pAssetTags->Find(key);
    }
    if (list->m_capacity < list->m_count + n) {
        int capacity = list->m_count + n;
        const char** grown = static_cast<const char**>(OV_ALLOC(sizeof(const char*) * (size_t)capacity));
        if (grown == nullptr) return false;
        if (list->m_count > 0) memcpy(grown, list->m_pTags, sizeof(const char*) * (size_t)list->m_count);
        OV_FREE(list->m_pTags);
        list->m_pTags = grown;
        list->m_capacity = capacity;
    }
    bool grew = false;
    for (int i = 0; i < n; ++i) {
        if (tags[i] == nullptr || ListHas(list, tags[i])) continue;
        list->m_pTags[list->m_count++] = tags[i];
        grew = true;
    }
    return grew;
}

bool CTagManager::RemoveTags(int index, int type, const char** tags, int count) {
    if (index < 0) return false;
    STagList* list = GetTags(index, type);
    if (list == nullptr) return false;
    int n = InternTags(tags, count, false);
    bool removed = false;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < list->m_count; ++j) {
            if (list->m_pTags[j] != tags[i]) continue;
            list->m_pTags[j] = list->m_pTags[--list->m_count];
            removed = true;
            break;
        }
    }
    return removed;
}

bool CTagManager::RemoveAllTags(int index, int type) {
    if (index < 0) return false;
    STagList* list = GetTags(index, type);
    if (list == nullptr) return false;
    list->m_count = 0;
    return true;
}

int* CTagManager::FindAssetsIds(const char** tags, int type, int count, int* resultCount) {
    *resultCount = 0;
    int n = InternTags(tags, count, false);
    if (n == 0) return nullptr;
    return CollectAssets<int>(tags, n, resultCount, [type](uint32_t key, int& item) {
        if (type != -1 && (int)(key >> 24) != type) return false;
        item = (int)(key & 0xFFFFFFu);
        return true;
    });
}

const char** CTagManager::FindAssetNames(const char** tags, int count, int* resultCount) {
    *resultCount = 0;
    int n = InternTags(tags, count, false);
    if (n == 0) return nullptr;
    return CollectAssets<const char*>(tags, n, resultCount, [](uint32_t key, const char*& item) {
        item = g_SupportServices.tagAssetName((int)(key & 0xFFFFFFu), (int)(key >> 24));
        return item != nullptr;
    });
}

void CTagManager::ConcatStrings(const STagList* list, char* buffer) {
    size_t used = 0;
    const size_t room = kTagConcatBufferSize - 1;
    buffer[0] = '\0';
    for (int i = 0; list && i < list->m_count && used < room; ++i) {
        const char* tag = list->m_pTags[i];
        if (tag == nullptr) continue;
        if (used > 0) buffer[used++] = ',';
        size_t length = strnlen(tag, room - used);
        memcpy(buffer + used, tag, length);
        used += length;
    }
    buffer[used] = '\0';
}

void CTagManager::Debug_ShowAllTags() {
    dbg_csol.Output("--- all tag names ----\n");
    for (int i = 0; ms_pTagTexts && i < ms_pTagTexts->m_curSize; ++i) {
        const auto& e = ms_pTagTexts->m_elements[i];
        if (e.hash != 0) dbg_csol.Output("%x: %s\n", e.hash, e.v);
    }
    dbg_csol.Output("--- all asset tags ----\n");
    char joined[kTagConcatBufferSize];
    for (int i = 0; ms_pAssetTags && i < ms_pAssetTags->m_curSize; ++i) {
        const auto& e = ms_pAssetTags->m_elements[i];
        if (e.hash == 0) continue;
        ConcatStrings(&e.v, joined);
        dbg_csol.Output("%x:%s\n", (unsigned)e.k, joined);
    }
}

bool Tags_Load(const unsigned char* chunk, uint32_t size, const unsigned char* file, uint32_t fileSize) {
    return CTagManager::LoadFromChunk(chunk, size, file, fileSize);
}

void FINALIZE_TagManager() {
    CTagManager::Clean();
}
