// The language table: loading from the LANG chunk and choosing a language.
#include "engine/script/code/language.h"

#include <cstring>

#include "engine/support/console.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/memory/memory_manager.h"

int32_t CLangMan::m_NumLanguages = 0;
int32_t CLangMan::m_NumStrings = 0;
const char** CLangMan::m_StringIDs = nullptr;
CLangEntry* CLangMan::m_pLanguages = nullptr;
int32_t CLangMan::m_nActiveLanguage = -1;

namespace {

int32_t S32At(const unsigned char* p, uint64_t at) {
    return (int32_t)((uint32_t)p[at] | (uint32_t)p[at + 1] << 8 | (uint32_t)p[at + 2] << 16 |
                     (uint32_t)p[at + 3] << 24);
}

bool Refuse(const char* why, uint64_t at) {
    rel_csol.Output("LANG chunk: %s at offset %llu\n", why, (unsigned long long)at);
    return false;
}

// Reads the text offset at chunk position `at`: null for 0, else a pointer
// into the file. False when the text does not start and end inside the file.
bool TextAt(const unsigned char* chunk, uint64_t at, const unsigned char* file, uint32_t fileSize,
            const char** out) {
    uint32_t offset = (uint32_t)S32At(chunk, at);
    if (offset == 0) {
        *out = nullptr;
        return true;
    }
    if (file == nullptr || offset >= fileSize || memchr(file + offset, 0, fileSize - offset) == nullptr)
        return Refuse("text outside the data file", at);
    *out = reinterpret_cast<const char*>(file + offset);
    return true;
}

bool SameText(const char* a, const char* b) {
    return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

void FreeTable(const char** ids, CLangEntry* languages, int32_t count) {
    for (int32_t i = 0; languages != nullptr && i < count; ++i)
        MemoryManager::Free(languages[i].texts);
    MemoryManager::Free(languages);
    MemoryManager::Free(ids);
}

} // namespace

bool CLangMan::Language_Load(const unsigned char* chunk, uint32_t length, const unsigned char* file,
                             uint32_t fileSize) {
    if (chunk == nullptr || length < 12) {
        rel_csol.Output("LANG chunk: %u bytes are too short for its header\n", length);
        return false;
    }
    int32_t l = S32At(chunk, 4);
    int32_t n = S32At(chunk, 8);
    if (l <= 0 || n <= 0) {
        Reset();
        return true;
    }
    // The whole table must lie inside the chunk before anything is allocated.
    uint64_t recordSize = 8 + 4 * (uint64_t)n;
    uint64_t needed = 12 + 4 * (uint64_t)n + (uint64_t)l * recordSize;
    if (needed > length) return Refuse("counts do not fit the chunk", 4);

    const char** ids = static_cast<const char**>(OV_CALLOC(sizeof(char*) * (size_t)n));
    CLangEntry* languages = static_cast<CLangEntry*>(OV_CALLOC(sizeof(CLangEntry) * (size_t)l));
    bool ok = ids != nullptr && languages != nullptr;
    for (int32_t i = 0; ok && i < n; ++i)
        ok = TextAt(chunk, 12 + 4 * (uint64_t)i, file, fileSize, &ids[i]);
    for (int32_t k = 0; ok && k < l; ++k) {
        uint64_t at = 12 + 4 * (uint64_t)n + (uint64_t)k * recordSize;
        CLangEntry& e = languages[k];
        ok = TextAt(chunk, at, file, fileSize, &e.name) && TextAt(chunk, at + 4, file, fileSize, &e.region);
        if (ok) {
            e.texts = static_cast<const char**>(OV_CALLOC(sizeof(char*) * (size_t)n));
            ok = e.texts != nullptr;
        }
        for (int32_t i = 0; ok && i < n; ++i)
            ok = TextAt(chunk, at + 8 + 4 * (uint64_t)i, file, fileSize, &e.texts[i]);
    }
    if (!ok) {
        FreeTable(ids, languages, l);
        return false;
    }
    Reset();
    m_NumLanguages = l;
    m_NumStrings = n;
    m_StringIDs = ids;
    m_pLanguages = languages;
    m_nActiveLanguage = 0;
    return true;
}

void CLangMan::SetActiveLanguage(const char* language, const char* region) {
    if (language == nullptr || region == nullptr || m_NumLanguages <= 0) return;
    int candidate = -1;
    for (int32_t i = 0; i < m_NumLanguages; ++i) {
        const CLangEntry& e = m_pLanguages[i];
        if (e.name == nullptr || strcmp(e.name, language) != 0) continue;
        if (SameText(e.region, region)) {
            m_nActiveLanguage = i;
            return;
        }
        if (candidate < 0 || e.region == nullptr || e.region[0] == '\0') candidate = i;
    }
    m_nActiveLanguage = candidate >= 0 ? candidate : 0;
}

void CLangMan::GetActiveLanguage(const char** language, const char** region) {
    if (language == nullptr || region == nullptr) return;
    if (m_nActiveLanguage >= 0 && m_nActiveLanguage < m_NumLanguages) {
        *language = OvStrDup(m_pLanguages[m_nActiveLanguage].name);
        *region = OvStrDup(m_pLanguages[m_nActiveLanguage].region);
    } else {
        *language = nullptr;
        *region = nullptr;
    }
}

void CLangMan::Reset() {
    FreeTable(m_StringIDs, m_pLanguages, m_NumLanguages);
    m_StringIDs = nullptr;
    m_pLanguages = nullptr;
    m_NumLanguages = 0;
    m_NumStrings = 0;
    m_nActiveLanguage = -1;
}
