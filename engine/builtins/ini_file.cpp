// IniFile: parsing, look-ups, changes and the written form.
#include "engine/builtins/ini_file.h"

#include <cstdlib>
#include <cstring>

#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

namespace {

char* CopyRange(const char* p, int n) {
    char* s = static_cast<char*>(MemoryManager::Alloc((size_t)n + 1, __FILE__, __LINE__, false));
    if (n > 0) memcpy(s, p, (size_t)n);
    s[n] = '\0';
    return s;
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

IniKey* NewKey(const char* name, const char* value) {
    IniKey* k = static_cast<IniKey*>(MemoryManager::Alloc(sizeof(IniKey), __FILE__, __LINE__, true));
    k->m_pName = CopyRange(name, (int)strlen(name));
    k->m_pValue = CopyRange(value, (int)strlen(value));
    return k;
}

void FreeKey(IniKey* k) {
    MemoryManager::Free(k->m_pName);
    MemoryManager::Free(k->m_pValue);
    MemoryManager::Free(k);
}

} // namespace

IniFile::IniFile()
    : m_pFileName(nullptr), m_TextLength(0), m_pFirstSection(nullptr), m_Position(0), m_pText(nullptr),
      m_LineCount(0), m_Dirty(false) {}

IniFile::IniFile(const char* fileName, bool /*read*/) : IniFile() {
    if (fileName != nullptr) m_pFileName = CopyRange(fileName, (int)strlen(fileName));
    ReadIniFile();
}

IniFile::~IniFile() {
    Clear();
    MemoryManager::Free(m_pFileName);
    MemoryManager::Free(m_pText);
}

void IniFile::Clear() {
    IniSection* s = m_pFirstSection;
    while (s != nullptr) {
        IniKey* k = s->m_pFirstKey;
        while (k != nullptr) {
            IniKey* nk = k->m_pNext;
            FreeKey(k);
            k = nk;
        }
        IniSection* ns = s->m_pNext;
        MemoryManager::Free(s->m_pName);
        MemoryManager::Free(s);
        s = ns;
    }
    m_pFirstSection = nullptr;
}

bool IniFile::SetText(const char* text) {
    MemoryManager::Free(m_pText);
    if (text == nullptr) text = "";
    m_TextLength = (int)strlen(text);
    m_pText = CopyRange(text, m_TextLength);
    ReadIniFile();
    return true;
}

// Skips blanks, line breaks and comments; answers whether a line break was passed.
bool IniFile::SkipBlanksAndComments() {
    bool crossed = false;
    while (m_Position < m_TextLength) {
        char c = m_pText[m_Position];
        if (c == ' ' || c == '\t') {
            ++m_Position;
        } else if (IsLineBreak(c)) {
            crossed = true;
            ++m_Position;
        } else if (c == '#' || c == ';') {
            while (m_Position < m_TextLength && !IsLineBreak(m_pText[m_Position]))
                ++m_Position;
            if (m_Position >= m_TextLength) break;
            crossed = true;
            if (m_pText[m_Position] == '\r' && m_Position + 1 < m_TextLength &&
                m_pText[m_Position + 1] == '\n')
                m_Position += 2;
            else
                ++m_Position;
        } else {
            break;
        }
    }
    return crossed;
}

IniSection* IniFile::ReadSection() {
    SkipBlanksAndComments();
    while (m_Position < m_TextLength && m_pText[m_Position] != '[')
        ++m_Position;
    if (m_Position >= m_TextLength) return nullptr;
    int start = m_Position + 1;
    int end = start;
    while (end < m_TextLength && m_pText[end] != ']')
        ++end;
    if (end >= m_TextLength) {
        m_Position = m_TextLength;
        return nullptr;
    }
    IniSection* s =
        static_cast<IniSection*>(MemoryManager::Alloc(sizeof(IniSection), __FILE__, __LINE__, true));
    s->m_pName = CopyRange(m_pText + start, end - start);
    m_Position = end + 1;
    return s;
}

IniKey* IniFile::ReadKey() {
    SkipBlanksAndComments();
    if (m_Position >= m_TextLength || m_pText[m_Position] == '[') return nullptr;
    int start = m_Position;
    int eq = start;
    while (eq < m_TextLength && m_pText[eq] != '=')
        ++eq;
    if (eq >= m_TextLength) {
        m_Position = m_TextLength;
        return nullptr;
    }
    int nameEnd = eq;
    while (nameEnd > start && strchr(" \t\r\n#;", m_pText[nameEnd - 1]) != nullptr)
        --nameEnd;
    m_Position = eq + 1;
    if (SkipBlanksAndComments()) return nullptr; // the value would start on another line: key lost

    const char* value = "";
    int valueLength = 0;
    if (m_Position < m_TextLength) {
        char c = m_pText[m_Position];
        if (c == '"' || c == '\'') {
            int vs = m_Position + 1;
            int ve = vs;
            while (ve < m_TextLength && m_pText[ve] != c && !IsLineBreak(m_pText[ve]))
                ++ve;
            value = m_pText + vs;
            valueLength = ve - vs;
            m_Position = ve;
            if (ve < m_TextLength && m_pText[ve] == c) {
                while (m_Position < m_TextLength && !IsLineBreak(m_pText[m_Position]))
                    ++m_Position;
            }
        } else {
            int vs = m_Position;
            int ve = vs;
            while (ve < m_TextLength && !IsLineBreak(m_pText[ve]) && m_pText[ve] != '#' && m_pText[ve] != ';')
                ++ve;
            m_Position = ve;
            while (ve > vs && (m_pText[ve - 1] == ' ' || m_pText[ve - 1] == '\t'))
                --ve;
            value = m_pText + vs;
            valueLength = ve - vs;
        }
    }
    IniKey* k = static_cast<IniKey*>(MemoryManager::Alloc(sizeof(IniKey), __FILE__, __LINE__, true));
    k->m_pName = CopyRange(m_pText + start, nameEnd - start);
    k->m_pValue = CopyRange(value, valueLength);
    return k;
}

bool IniFile::ReadIniFile() {
    if (m_pText == nullptr) {
        if (m_pFileName == nullptr) return false;
        unsigned len = 0;
        unsigned char* data = LoadSave::SaveFileExists(m_pFileName)
                                  ? LoadSave::ReadSaveFile(m_pFileName, &len)
                                  : LoadSave::ReadBundleFile(m_pFileName, &len);
        if (data == nullptr) return false;
        m_pText = reinterpret_cast<char*>(data);
        m_TextLength = (int)len;
    }
    Clear();
    m_Position = 0;
    m_LineCount = 0;
    if (m_TextLength > 2 && (unsigned char)m_pText[0] == 0xEF && (unsigned char)m_pText[1] == 0xBB &&
        (unsigned char)m_pText[2] == 0xBF)
        m_Position = 3;

    IniSection* current = ReadSection();
    if (current != nullptr) {
        m_pFirstSection = current;
        while (m_Position < m_TextLength) {
            if (IniKey* k = ReadKey()) {
                k->m_pNext = current->m_pFirstKey;
                current->m_pFirstKey = k;
                continue;
            }
            if (m_Position < m_TextLength && m_pText[m_Position] == '[') {
                IniSection* s = ReadSection();
                if (s == nullptr) break;
                s->m_pNext = m_pFirstSection;
                m_pFirstSection = s;
                current = s;
            }
        }
    }
    MemoryManager::Free(m_pText);
    m_pText = nullptr;
    return true;
}

IniSection* IniFile::GetSection(const char* name) const {
    if (name == nullptr) return nullptr;
    for (IniSection* s = m_pFirstSection; s != nullptr; s = s->m_pNext)
        if (strcmp(s->m_pName, name) == 0) return s;
    return nullptr;
}

const char* IniFile::GetKey(const char* section, const char* key) const {
    IniSection* s = GetSection(section);
    if (s == nullptr || key == nullptr) return nullptr;
    for (IniKey* k = s->m_pFirstKey; k != nullptr; k = k->m_pNext)
        if (strcmp(k->m_pName, key) == 0) return k->m_pValue;
    return nullptr;
}

int IniFile::ReadInt(const char* section, const char* key, int def) const {
    const char* v = GetKey(section, key);
    return v != nullptr ? atoi(v) : def;
}

bool IniFile::SetKey(const char* section, const char* key, const char* value) {
    m_Dirty = true;
    if (section != nullptr && strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key != nullptr && value != nullptr && strcmp(key, "INI_FILE_FLUSH") == 0 &&
            strcmp(value, "NOW") == 0)
            MemoryManager::Free(WriteIniFile());
        return true;
    }
    if (section == nullptr || key == nullptr) return false;
    if (value == nullptr) value = "";
    IniSection* s = GetSection(section);
    if (s == nullptr) {
        s = static_cast<IniSection*>(MemoryManager::Alloc(sizeof(IniSection), __FILE__, __LINE__, true));
        s->m_pName = CopyRange(section, (int)strlen(section));
        s->m_pNext = m_pFirstSection;
        m_pFirstSection = s;
    }
    for (IniKey* k = s->m_pFirstKey; k != nullptr; k = k->m_pNext) {
        if (strcmp(k->m_pName, key) == 0) {
            MemoryManager::Free(k->m_pValue);
            k->m_pValue = CopyRange(value, (int)strlen(value));
            return true;
        }
    }
    IniKey* k = NewKey(key, value);
    k->m_pNext = s->m_pFirstKey;
    s->m_pFirstKey = k;
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    IniSection* s = GetSection(section);
    if (s == nullptr || key == nullptr) return false;
    for (IniKey** link = &s->m_pFirstKey; *link != nullptr; link = &(*link)->m_pNext) {
        if (strcmp((*link)->m_pName, key) == 0) {
            IniKey* k = *link;
            *link = k->m_pNext;
            FreeKey(k);
            m_Dirty = true;
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(const char* section) {
    if (section == nullptr) return false;
    for (IniSection** link = &m_pFirstSection; *link != nullptr; link = &(*link)->m_pNext) {
        IniSection* s = *link;
        if (strcmp(s->m_pName, section) != 0) continue;
        *link = s->m_pNext;
        for (IniKey* k = s->m_pFirstKey; k != nullptr;) {
            IniKey* nk = k->m_pNext;
            FreeKey(k);
            k = nk;
        }
        MemoryManager::Free(s->m_pName);
        MemoryManager::Free(s);
        m_Dirty = true;
        return true;
    }
    return false;
}

char* IniFile::WriteIniFile() {
    size_t length = 0;
    for (IniSection* s = m_pFirstSection; s != nullptr; s = s->m_pNext) {
        length += strlen(s->m_pName) + 4;
        for (IniKey* k = s->m_pFirstKey; k != nullptr; k = k->m_pNext)
            length += strlen(k->m_pName) + strlen(k->m_pValue) + 5;
    }
    char* text = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    char* p = text;
    auto put = [&p](const char* t) {
        size_t n = strlen(t);
        memcpy(p, t, n);
        p += n;
    };
    for (IniSection* s = m_pFirstSection; s != nullptr; s = s->m_pNext) {
        put("[");
        put(s->m_pName);
        put("]\r\n");
        for (IniKey* k = s->m_pFirstKey; k != nullptr; k = k->m_pNext) {
            put(k->m_pName);
            put("=\"");
            put(k->m_pValue);
            put("\"\r\n");
        }
    }
    *p = '\0';
    if (m_Dirty && m_pFileName != nullptr) LoadSave::WriteFile(m_pFileName, text, (int)length);
    m_Dirty = false;
    return text;
}
