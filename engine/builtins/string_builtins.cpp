// String builtins and the text routines behind them.
#include "engine/builtins/string_builtins.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <utf8proc.h>

#include "engine/builtins/array_builtins.h"
#include "engine/support/utf8.h"
#include "engine/script/value/conversions.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/gc/gc_roots.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/script_array.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/memory/scoped_block.h"

namespace {

// A string record keeps its length in 31 bits.
constexpr size_t kMaxTextBytes = 0x7FFFFFFE;
// Fixed-format numbers are cut to what a 256-byte print buffer holds.
constexpr size_t kMaxFormatBytes = 255;

// --- output text --------------------------------------------------------------------------

// A growing memory-manager text. Growth is by half again (at least to what is
// needed), so appends are amortised constant. A text that would pass the
// string size limit is reported once; later appends are dropped and the result
// is left untouched.
class TextOut {
public:
    explicit TextOut(const char* name) : m_name(name) {}
    ~TextOut() { MemoryManager::Free(m_buf); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    bool Reserve(size_t extra) {
        if (m_failed) return false;
        if (extra > kMaxTextBytes - m_len) {
            m_failed = true;
            OvError("%s :: string too long", m_name);
            return false;
        }
        size_t need = m_len + extra + 1;
        if (need <= m_cap) return true;
        size_t cap = std::max(need, m_cap + m_cap / 2);
        cap = std::min(cap, kMaxTextBytes + 1);
        char* grown = static_cast<char*>(MemoryManager::ReAlloc(m_buf, cap, __FILE__, __LINE__, false));
        if (grown == nullptr) {
            m_failed = true;
            OvError("%s :: out of memory", m_name);
            return false;
        }
        m_buf = grown;
        m_cap = cap;
        return true;
    }
    void Append(const char* text, size_t n) {
        if (n == 0 || !Reserve(n)) return;
        std::memcpy(m_buf + m_len, text, n);
        m_len += n;
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void AppendByte(char c) {
        if (!Reserve(1)) return;
        m_buf[m_len++] = c;
    }
    // Room for n more bytes at the end of the text, or null after a failure;
    // Advance(k) then adds the k bytes (k <= n) written there.
    char* Tail(size_t n) { return Reserve(n) ? m_buf + m_len : nullptr; }
    void Advance(size_t k) { m_len += k; }
    void AppendChar(uint32_t c) {
        if (c < 0x80) return AppendByte(static_cast<char>(c));
        if (!Reserve(4)) return;
        char* w = m_buf + m_len;
        m_len += static_cast<size_t>(utf8_add_char(&w, c));
    }
    // Decodes the character at *cursor, appends it re-encoded and advances.
    void AppendReencoded(const char** cursor) {
        if (static_cast<unsigned char>(**cursor) < 0x80) return AppendByte(*(*cursor)++);
        AppendChar(utf8_extract_char(cursor));
    }

    bool Failed() const { return m_failed; }
    // The zero-terminated text ("" while empty).
    const char* Text() {
        if (m_buf == nullptr) return "";
        m_buf[m_len] = 0;
        return m_buf;
    }
    // Hands the text over (a memory-manager block the caller frees).
    char* Release() {
        if (m_buf == nullptr) Reserve(0);
        if (m_buf == nullptr) return nullptr;
        m_buf[m_len] = 0;
        char* out = m_buf;
        m_buf = nullptr;
        m_len = m_cap = 0;
        return out;
    }
    // The result becomes a new string holding the text; nothing after a failure.
    void ToResult(RValue& result) {
        if (!m_failed) OvCreateString(&result, Text());
    }

private:
    const char* m_name;
    char* m_buf = nullptr;
    size_t m_len = 0;
    size_t m_cap = 0;
    bool m_failed = false;
};

// --- values -------------------------------------------------------------------------------

void SetString(RValue& result, const char* text, size_t n) {
    std::string copy(text, n);
    OvCreateString(&result, copy.c_str());
}

// The value text of v (a string's own text, unquoted).
std::string ValueText(const RValue* v) {
    if (KindOf(*v) == VALUE_STRING) {
        const char* s = v->pRefString ? v->pRefString->get() : nullptr;
        return s ? s : "";
    }
    ScopedBlock<char> buffer;
    char* pos = nullptr;
    int capacity = 0;
    STRING_RValue(&pos, buffer.slot(), &capacity, v);
    return buffer.get() ? std::string(buffer.get(), static_cast<size_t>(pos - buffer.get())) : std::string();
}

// The result becomes a new array (owned by the running code) of the pieces.
void SetStringArray(RValue& result, const std::vector<std::string>& pieces) {
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    SetArray(result, array);
    if (pieces.empty() || !Array_SetLength(array, static_cast<int>(pieces.size()))) return;
    for (size_t i = 0; i < pieces.size(); ++i)
        OvSetString(Array_GetEntry(array, static_cast<int>(i)), pieces[i].c_str());
}

// The result becomes a one-element array holding a copy of value.
void SetSingleArray(RValue& result, const RValue& value) {
    RValue held;
    COPY_RValue(&held, &value);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetOwner(array);
    SetArray(result, array);
    if (!Array_SetLength(array, 1)) {
        FREE_RValue(&held);
        return;
    }
    OvContextStackScope scope(array);
    COPY_RValue(Array_GetEntry(array, 0), &held);
    FREE_RValue(&held);
}

// The value texts of the elements an iteration visits. The array is looked up
// again for every element because a toString method may change it.
std::vector<std::string> ElementTexts(const RValue& arrayValue, int64_t start, int64_t count, int step) {
    std::vector<std::string> texts;
    for (int64_t i = 0, index = start; i < count; ++i, index += step) {
        RefDynamicArrayOfRValue* array = ArrayOf(arrayValue);
        if (array == nullptr || index < 0 || index >= Array_GetLength(array)) break;
        RValue element;
        COPY_RValue(&element, Array_GetEntry(array, static_cast<int>(index)));
        struct Release {
            RValue* v;
            ~Release() { FREE_RValue(v); }
        } release{&element};
        texts.push_back(ValueText(&element));
    }
    return texts;
}

// --- ASCII runs ---------------------------------------------------------------------------
// Inside a run of bytes below 0x80 every byte is one character, so the
// routines below handle such runs bytewise, eight bytes at a time where they
// can, and step through the rest of the text character by character, which
// gives the same characters. Words are read little-endian: byte 0 lowest.
static_assert(std::endian::native == std::endian::little, "byte 0 of a word is its lowest byte");

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t LoadWord(const void* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// The first position from p (end is the text's terminator) that holds the
// byte b, a byte of 0x80 or more, or the end. A b of 0 (which no byte before
// the end holds) gives the end of the ASCII run at p.
const char* AsciiScan(const char* p, const char* end, unsigned char b) {
    const uint64_t pattern = kOnes * b;
    while (end - p >= 8) {
        uint64_t word = LoadWord(p);
        uint64_t same = word ^ pattern; // a zero byte where word holds b
        if ((word | ((same - kOnes) & ~same)) & kHighBits) break;
        p += 8;
    }
    while (p < end && static_cast<unsigned char>(*p) < 0x80 && static_cast<unsigned char>(*p) != b)
        ++p;
    return p;
}

// --- searching ----------------------------------------------------------------------------

// Calls visit(index) for every 0-based character index from `from` on where
// search (n characters, first code point `first`) matches; visit returns
// false to stop. The first code point is checked before the full comparison:
// in ASCII runs by a byte search, elsewhere per decoded character.
template <typename Visit> void ForEachMatch(const char* text, const char* search, int64_t from, Visit visit) {
    int n = utf8_strlen(search);
    uint32_t first = utf8_get_char(search);
    const char* p = utf8_skip_chars(text, from);
    int64_t index = from;
    if (n == 0) {
        // An empty search matches at every character.
        for (; *p; ++index, p = utf8_next_char(p))
            if (!visit(index)) return;
        return;
    }
    const char* end = p + std::strlen(p);
    // Only an ASCII first character can start a match inside an ASCII run.
    const unsigned char firstByte = first < 0x80 ? static_cast<unsigned char>(first) : 0;
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            const char* stop = AsciiScan(p, end, firstByte);
            index += stop - p;
            p = stop;
            if (p < end && firstByte != 0 && static_cast<unsigned char>(*p) == firstByte) {
                if (utf8_strncmp(p, search, n) == 0 && !visit(index)) return;
                ++index;
                ++p;
            }
            continue;
        }
        const char* next = p;
        if (utf8_decode_multibyte(&next) == first && utf8_strncmp(p, search, n) == 0 && !visit(index)) return;
        ++index;
        p = next;
    }
}

// 1-based position of the first match at character index start or later; 0 when none.
int64_t FirstMatchFrom(const char* search, const char* text, int64_t start) {
    if (start < 0) return 0;
    int64_t found = 0;
    ForEachMatch(text, search, start, [&](int64_t index) {
        found = index + 1;
        return false;
    });
    return found;
}

// 1-based position of the last match that begins at or before position limit.
// Positions follow the forward character rule, so on malformed text they are
// the positions the other builtins accept.
int64_t LastMatchUpTo(const char* search, const char* text, int64_t limit) {
    int64_t found = 0;
    ForEachMatch(text, search, 0, [&](int64_t index) {
        if (index + 1 > limit) return false;
        found = index + 1;
        return true;
    });
    return found;
}

// --- case mapping -------------------------------------------------------------------------

// ASCII by the fixed rule; beyond it the Unicode simple case mapping, which
// needs no locale and so never touches the process-wide locale state. Code
// points below 0x800 (the two-byte characters: Latin, Greek, Cyrillic and most
// other scripts with case) are looked up once into a table.
uint32_t UnicodeLower(uint32_t c) {
    return static_cast<uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}
uint32_t UnicodeUpper(uint32_t c) {
    return static_cast<uint32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

constexpr uint32_t kTwoByteLimit = 0x800;
template <uint32_t (*Map)(uint32_t)> struct TwoByteTable {
    uint32_t mapped[kTwoByteLimit];
    TwoByteTable() {
        for (uint32_t c = 0; c < kTwoByteLimit; ++c)
            mapped[c] = Map(c);
    }
};
const TwoByteTable<UnicodeLower> g_twoByteLower;
const TwoByteTable<UnicodeUpper> g_twoByteUpper;

// The two directions: the ASCII letters that change (their case bit 0x20
// flips) and the mapping of a code point from 0x80 on.
struct ToUpperCase {
    static constexpr unsigned char kAsciiFrom = 'a', kAsciiTo = 'z';
    static uint32_t Beyond(uint32_t c) {
        return c < kTwoByteLimit ? g_twoByteUpper.mapped[c] : UnicodeUpper(c);
    }
};
struct ToLowerCase {
    static constexpr unsigned char kAsciiFrom = 'A', kAsciiTo = 'Z';
    static uint32_t Beyond(uint32_t c) {
        return c < kTwoByteLimit ? g_twoByteLower.mapped[c] : UnicodeLower(c);
    }
};

// The eight bytes of word mapped. Exact for bytes below 0x80; a byte of 0x80
// or more may disturb the bytes above it, which callers do not use.
template <typename Case> uint64_t MapAsciiWord(uint64_t word) {
    uint64_t atLeastFrom = word + kOnes * (0x80 - Case::kAsciiFrom); // bit 7 set where byte >= from
    uint64_t aboveTo = word + kOnes * (0x7F - Case::kAsciiTo);       // bit 7 set where byte > to
    return word ^ (((atLeastFrom & ~aboveTo) & kHighBits) >> 2);
}

// A code point mapped, with the mappings from 0x800 on remembered for one
// text: texts repeat their characters, and the Unicode lookup costs more than
// the rest of a step.
template <typename Case> class CaseMapper {
public:
    uint32_t operator()(uint32_t c) {
        if (c < 0x80) return (c >= Case::kAsciiFrom && c <= Case::kAsciiTo) ? c ^ 0x20 : c;
        if (c < kTwoByteLimit) return Case::Beyond(c);
        if (!m_used) {
            std::memset(m_codes, 0, sizeof m_codes); // 0 is below the remembered range: empty
            m_used = true;
        }
        size_t slot = c % kSlots;
        if (m_codes[slot] != c) {
            m_codes[slot] = c;
            m_mapped[slot] = Case::Beyond(c);
        }
        return m_mapped[slot];
    }

private:
    static constexpr size_t kSlots = 64;
    bool m_used = false;
    uint32_t m_codes[kSlots];
    uint32_t m_mapped[kSlots];
};

// The quick steps of MapCase from *cursor on, written at w, up to the first
// character whose re-encoding is longer than the bytes it was decoded from;
// returns the end of what they wrote. As they never write more than they
// read, the room for the rest of the text holds their output.
template <typename Case>
char* MapQuickSteps(const char** cursor, const char* end, char* w, CaseMapper<Case>& map) {
    // Locals whose address nothing takes stay in registers while bytes are stored.
    const char* p = *cursor;
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            if (end - p < 8) {
                *w++ = static_cast<char>(map(static_cast<unsigned char>(*p++)));
                continue;
            }
            // Eight bytes mapped and stored; the ASCII ones at the front count.
            uint64_t word = LoadWord(p);
            uint64_t mapped = MapAsciiWord<Case>(word);
            std::memcpy(w, &mapped, 8);
            uint64_t high = word & kHighBits;
            int ascii = high == 0 ? 8 : std::countr_zero(high) / 8;
            w += ascii;
            p += ascii;
            continue;
        }
        const char* next = p;
        uint32_t mapped = map(utf8_decode_multibyte(&next));
        if (utf8_char_size(mapped) > next - p) break;
        char* at = w;
        w += utf8_add_char(&at, mapped);
        p = next;
    }
    *cursor = p;
    return w;
}

// Every character decoded, mapped by Case and re-encoded: ASCII bytes eight
// at a time where they can, and the text's room reserved once for all the
// characters that do not grow.
template <typename Case> void MapCase(RValue& result, const char* text, const char* name) {
    CaseMapper<Case> map;
    TextOut out(name);
    const char* const end = text + std::strlen(text);
    while (text < end) {
        // Room for the rest of the text holds what the quick steps write.
        char* const tail = out.Tail(static_cast<size_t>(end - text));
        if (tail == nullptr) break;
        char* const written = MapQuickSteps(&text, end, tail, map);
        out.Advance(static_cast<size_t>(written - tail));
        if (text < end) out.AppendChar(map(utf8_extract_char(&text)));
    }
    out.ToResult(result);
}

// --- filters ------------------------------------------------------------------------------

template <typename Keep> void KeepAscii(RValue& result, const char* text, const char* name, Keep keep) {
    TextOut out(name);
    while (*text) {
        uint32_t c = utf8_extract_char(&text);
        if (c < 0x80 && keep(static_cast<char>(c))) out.AppendByte(static_cast<char>(c));
    }
    out.ToResult(result);
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// --- text building ------------------------------------------------------------------------

// Appends the placeholder expansion. {k} with k < count (digits as "{%d}"
// writes them: no sign, no leading zero) takes texts[k]; anything else is
// copied character by character, re-encoded.
void ExpandPlaceholders(TextOut& out, const char* format, const char* const* texts, int count) {
    const char* p = format;
    while (*p) {
        if (*p == '{' && count > 0) {
            const char* q = p + 1;
            int64_t index = 0;
            int digits = 0;
            while (*q >= '0' && *q <= '9' && digits < 11) {
                index = index * 10 + (*q - '0');
                ++q;
                ++digits;
            }
            bool canonical = digits > 0 && (digits == 1 || p[1] != '0');
            if (canonical && *q == '}' && index < count) {
                out.Append(texts[index]);
                p = q + 1;
                continue;
            }
        }
        out.AppendReencoded(&p);
    }
}

// The fixed-format text of value ("%<width>.<precision>f" without the locale),
// cut to what a 256-byte print buffer holds.
std::string FormatFixed(double value, int digits, int decimals) {
    int64_t precision = std::max(decimals, 0);
    int64_t width = std::max(digits, 0) + precision + (decimals > 0 ? 1 : 0);
    // A double has at most 1074 significant fraction digits; past them every
    // digit is 0, so printing with fewer and padding zeros is exact.
    constexpr int kExactPrecision = 1100;
    char buffer[1600];
    int used = static_cast<int>(std::min<int64_t>(precision, kExactPrecision));
    auto printed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, used);
    std::string number(buffer, printed.ec == std::errc() ? printed.ptr : buffer);
    // The full printed length decides the padding, even where the digits are cut.
    int64_t zeros = std::isfinite(value) ? precision - used : 0;
    int64_t printedLength = static_cast<int64_t>(number.size()) + zeros;
    number.append(static_cast<size_t>(std::min<int64_t>(zeros, kMaxFormatBytes)), '0');
    std::string text;
    if (width > printedLength)
        text.assign(static_cast<size_t>(std::min<int64_t>(width - printedLength, kMaxFormatBytes)), ' ');
    text += number;
    if (text.size() > kMaxFormatBytes) text.resize(kMaxFormatBytes);
    return text;
}

// --- splitting ----------------------------------------------------------------------------

void AddPiece(std::vector<std::string>& pieces, const char* begin, const char* end, bool removeEmpty) {
    if (begin == end && removeEmpty) return;
    pieces.emplace_back(begin, end);
}

// Splits text at the first delimiter of the list that matches at each character
// start, at most maxSplits times. Empty delimiters and ones longer than the rest
// are not tried; when none can be tried the scan stops.
std::vector<std::string> Split(const char* text, const std::vector<std::string>& delimiters, bool removeEmpty,
                               double maxSplits) {
    std::vector<std::string> pieces;
    const char* end = text + std::strlen(text);
    const char* p = text;
    const char* pieceStart = text;
    double splits = 0;
    while (splits < maxSplits) {
        size_t rest = static_cast<size_t>(end - p);
        bool tried = false;
        const std::string* matched = nullptr;
        for (const std::string& d : delimiters) {
            if (d.empty() || d.size() > rest) continue;
            tried = true;
            if (std::memcmp(p, d.data(), d.size()) == 0) {
                matched = &d;
                break;
            }
        }
        if (!tried) break;
        if (matched != nullptr) {
            AddPiece(pieces, pieceStart, p, removeEmpty);
            p += matched->size();
            pieceStart = p;
            splits += 1;
        } else {
            p = utf8_next_char(p);
        }
    }
    AddPiece(pieces, pieceStart, end, removeEmpty);
    return pieces;
}

} // namespace

// --- text routines ----------------------------------------------------------------------------

void String_Copy(char** out, const char* text, int index, int count) {
    const char* start = utf8_skip_chars(text, index);
    const char* end = utf8_skip_chars(start, count);
    TextOut copy("string_copy");
    copy.Append(start, static_cast<size_t>(end - start));
    *out = copy.Release();
}

void String_Trim_End(char** out, const char* text) {
    const char* keepEnd = text;
    for (const char* p = text; *p;) {
        bool space = utf8_is_space(p);
        p = utf8_next_char(p);
        if (!space) keepEnd = p;
    }
    TextOut copy("string_trim_end");
    copy.Append(text, static_cast<size_t>(keepEnd - text));
    *out = copy.Release();
}

void String_Trim_Start(const char** cursor) {
    while (utf8_is_space(*cursor))
        *cursor = utf8_next_char(*cursor);
}

void Delete(char* text, int position, int count) {
    int chars = utf8_strlen(text);
    if (count <= 0 || position <= 0 || position > chars) return;
    count = std::min(count, chars - position + 1);
    char* write = const_cast<char*>(utf8_skip_chars(text, position - 1));
    const char* read = utf8_skip_chars(write, count);
    // A re-encoded character is never longer than the bytes it was decoded
    // from, so writing behind the read cursor is safe.
    while (*read)
        utf8_add_char(&write, utf8_extract_char(&read));
    *write = 0;
}

void StringReplace(char** out, const char* text, const char* search, const char* replacement, bool all) {
    TextOut result(all ? "string_replace_all" : "string_replace");
    size_t searchBytes = std::strlen(search);
    if (searchBytes == 0) {
        result.Append(text);
        *out = result.Release();
        return;
    }
    size_t replacementBytes = std::strlen(replacement);
    const char* p = text;
    while (*p) {
        // strncmp stops at the text's terminator, so a short rest never over-reads.
        if (*p == *search && std::strncmp(p, search, searchBytes) == 0) {
            result.Append(replacement, replacementBytes);
            p += searchBytes;
            if (!all) {
                result.Append(p);
                break;
            }
            continue;
        }
        result.AppendReencoded(&p);
    }
    *out = result.Release();
}

void StringExpandPlaceholders(char** out, const char* format, const char* const* texts, int count) {
    TextOut result("string");
    ExpandPlaceholders(result, format, texts, count);
    *out = result.Release();
}

int StringPos(const char* search, const char* text) {
    if (!*search || !*text) return -1;
    return static_cast<int>(FirstMatchFrom(search, text, 0)) - 1;
}

void String_Add(char** out, const char* text) {
    size_t had = *out ? std::strlen(*out) : 0;
    size_t add = std::strlen(text);
    char* grown = static_cast<char*>(MemoryManager::ReAlloc(*out, had + add + 1, __FILE__, __LINE__, false));
    if (grown == nullptr) return;
    std::memcpy(grown + had, text, add + 1);
    *out = grown;
}

// --- direct entry points ----------------------------------------------------------------------

char* OvFRL_string(const RValue* value) {
    std::string text = ValueText(value);
    char* out = static_cast<char*>(OV_ALLOC(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

double OvFRL_StringByteAt(const char* text, int position) {
    if (text == nullptr) return 0;
    size_t length = std::strlen(text);
    // An empty text has no byte to answer: 0.
    if (length == 0) return 0;
    size_t at = position <= 0 ? 1 : std::min(length, static_cast<size_t>(position));
    return static_cast<unsigned char>(text[at - 1]);
}

// --- builtins ---------------------------------------------------------------------------------

void F_String(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) {
        OvCreateString(&result, "");
        return;
    }
    if (argc == 1 || KindOf(args[0]) != VALUE_STRING) {
        std::string text = ValueText(&args[0]);
        OvCreateString(&result, text.c_str());
        return;
    }
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(argc - 1));
    for (int i = 1; i < argc; ++i)
        texts.push_back(ValueText(&args[i]));
    std::vector<const char*> pointers;
    for (const std::string& t : texts)
        pointers.push_back(t.c_str());
    TextOut out("string");
    ExpandPlaceholders(out, OvGetString(args, 0), pointers.data(), static_cast<int>(pointers.size()));
    out.ToResult(result);
}

void F_StringExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_ext")) return;
    if (KindOf(args[0]) != VALUE_STRING) {
        OvErrorC("string_build_ext :: argument 0 is not a string");
        return;
    }
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 1, "string_build_ext");
    if (array == nullptr) return;
    std::vector<std::string> texts = ElementTexts(args[1], 0, Array_GetLength(array), 1);
    std::vector<const char*> pointers;
    for (const std::string& t : texts)
        pointers.push_back(t.c_str());
    TextOut out("string_ext");
    ExpandPlaceholders(out, OvGetString(args, 0), pointers.data(), static_cast<int>(pointers.size()));
    out.ToResult(result);
}

void F_StringFormat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1 && KindOf(args[0]) == VALUE_STRING) {
        OvCreateString(&result, args[0].pRefString);
        return;
    }
    if (!NeedArgs(argc, 3, "string_format")) return;
    double value = OvGetReal(args, 0);
    int digits = OvGetInt32(args, 1);
    int decimals = OvGetInt32(args, 2);
    std::string text = FormatFixed(value, digits, decimals);
    OvCreateString(&result, text.c_str());
}

void F_Chr(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "chr")) return;
    int32_t code = OvGetInt32(args, 0);
    char text[8] = {};
    if (code < 128) {
        text[0] = static_cast<char>(code & 0x7F);
    } else {
        char* w = text;
        utf8_add_char(&w, static_cast<uint32_t>(code));
    }
    OvCreateString(&result, text);
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "ansi_char")) return;
    char text[2] = {static_cast<char>(OvGetInt32(args, 0) & 0xFF), 0};
    OvCreateString(&result, text);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "ord")) return;
    SetReal(result, utf8_get_char(OvGetString(args, 0)));
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_length")) return;
    SetReal(result, utf8_strlen(OvGetString(args, 0)));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_byte_length")) return;
    SetReal(result, static_cast<double>(std::strlen(OvGetString(args, 0))));
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_pos")) return;
    const char* search = OvGetString(args, 0);
    const char* text = OvGetString(args, 1);
    SetReal(result, (*search && *text) ? static_cast<double>(FirstMatchFrom(search, text, 0)) : 0.0);
}

void F_StringPosExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 3, "string_pos_ext")) return;
    const char* search = OvGetString(args, 0);
    const char* text = OvGetString(args, 1);
    int start = OvGetInt32(args, 2);
    SetReal(result, static_cast<double>(FirstMatchFrom(search, text, start)));
}

void F_StringLastPos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_last_pos")) return;
    const char* search = OvGetString(args, 0);
    const char* text = OvGetString(args, 1);
    if (!*text) return SetReal(result, 0);
    if (!*search) return SetReal(result, utf8_strlen(text));
    SetReal(result, static_cast<double>(LastMatchUpTo(search, text, INT64_MAX)));
}

void F_StringLastPosExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 3, "string_last_pos_ext")) return;
    const char* search = OvGetString(args, 0);
    const char* text = OvGetString(args, 1);
    int64_t start = OvGetInt32(args, 2);
    int64_t textChars = utf8_strlen(text);
    int64_t searchChars = utf8_strlen(search);
    // A start of 0 names no position: no match.
    if (start <= 0 || searchChars > textChars || textChars == 0) return SetReal(result, 0);
    if (searchChars == 0) return SetReal(result, static_cast<double>(std::min(start, textChars)));
    int64_t limit = std::min(start, textChars - searchChars + 1);
    SetReal(result, static_cast<double>(LastMatchUpTo(search, text, limit)));
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 3, "string_copy")) return;
    const char* text = OvGetString(args, 0);
    int position = OvGetInt32(args, 1);
    int count = OvGetInt32(args, 2);
    ScopedBlock<char> copy;
    String_Copy(copy.slot(), text, position <= 1 ? 0 : position - 1, std::max(count, 0));
    OvCreateString(&result, copy.get() ? copy.get() : "");
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_char_at")) return;
    const char* text = OvGetString(args, 0);
    int position = std::max(OvGetInt32(args, 1), 1);
    const char* p = utf8_skip_chars(text, position - 1);
    char out[8] = {};
    if (*p) {
        char* w = out;
        utf8_add_char(&w, utf8_get_char(p));
    }
    OvCreateString(&result, out);
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_ord_at")) return;
    const char* text = OvGetString(args, 0);
    int position = std::max(OvGetInt32(args, 1), 1);
    const char* p = utf8_skip_chars(text, position - 1);
    SetReal(result, *p ? static_cast<double>(utf8_get_char(p)) : -1.0);
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_byte_at")) return;
    const char* text = OvGetString(args, 0);
    SetReal(result, OvFRL_StringByteAt(text, OvGetInt32(args, 1)));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 3, "string_set_byte_at")) return;
    const char* text = OvGetString(args, 0);
    int position = OvGetInt32(args, 1);
    int byte = OvGetInt32(args, 2);
    std::string copy(text);
    if (position < 1 || static_cast<size_t>(position) > copy.size()) {
        OvCreateString(&result, copy.c_str());
        OvErrorC("string_set_byte_at : index beyond end of string");
        return;
    }
    copy[static_cast<size_t>(position) - 1] = static_cast<char>(byte & 0xFF);
    OvCreateString(&result, copy.c_str());
}

void F_StringDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 3, "string_delete")) return;
    const char* text = OvGetString(args, 0);
    int position = OvGetInt32(args, 1);
    int count = OvGetInt32(args, 2);
    TextOut copy("string_delete");
    copy.Append(text);
    ScopedBlock<char> edited(copy.Release());
    if (edited.get() == nullptr) return;
    Delete(edited.get(), position, count);
    OvCreateString(&result, edited.get());
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 3, "string_insert")) return;
    const char* insertion = OvGetString(args, 0);
    const char* text = OvGetString(args, 1);
    int position = OvGetInt32(args, 2);
    int keep = position < 1 ? 0 : position - 1;
    const char* split = utf8_skip_chars(text, keep);
    TextOut out("string_insert");
    out.Append(text, static_cast<size_t>(split - text));
    out.Append(insertion);
    out.Append(split);
    out.ToResult(result);
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_lower")) return;
    MapCase<ToLowerCase>(result, OvGetString(args, 0), "string_lower");
}

void F_StringUpper(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_upper")) return;
    MapCase<ToUpperCase>(result, OvGetString(args, 0), "string_upper");
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_repeat")) return;
    const char* text = OvGetString(args, 0);
    int count = OvGetInt32(args, 1);
    size_t length = std::strlen(text);
    TextOut out("string_repeat");
    if (count > 0 && length > 0) {
        // Reserving the whole result first reports a too-long result before any copying.
        if (length > kMaxTextBytes / static_cast<size_t>(count)) {
            out.Reserve(kMaxTextBytes + 1);
        } else {
            out.Reserve(length * static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                out.Append(text, length);
        }
    }
    out.ToResult(result);
}

void F_StringLetters(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_letters")) return;
    KeepAscii(result, OvGetString(args, 0), "string_letters", IsLetter);
}

void F_StringDigits(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_digits")) return;
    KeepAscii(result, OvGetString(args, 0), "string_digits", IsDigit);
}

void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_lettersdigits")) return;
    KeepAscii(result, OvGetString(args, 0), "string_lettersdigits",
              [](char c) { return IsLetter(c) || IsDigit(c); });
}

static void Replace(RValue& result, int argc, RValue* args, bool all) {
    if (!NeedArgs(argc, 3, all ? "string_replace_all" : "string_replace")) return;
    const char* text = OvGetString(args, 0);
    const char* search = OvGetString(args, 1);
    const char* replacement = OvGetString(args, 2);
    ScopedBlock<char> out;
    StringReplace(out.slot(), text, search, replacement, all);
    if (out.get() != nullptr) OvCreateString(&result, out.get());
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Replace(result, argc, args, false);
}

void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Replace(result, argc, args, true);
}

void F_StringCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_count")) return;
    const char* search = OvGetString(args, 0);
    const char* text = OvGetString(args, 1);
    // Every character start where the search matches counts, so overlapping
    // occurrences count too.
    int64_t count = 0;
    ForEachMatch(text, search, 0, [&](int64_t) {
        ++count;
        return true;
    });
    SetReal(result, static_cast<double>(count));
}

void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_hash_to_newline")) return;
    const char* text = OvGetString(args, 0);
    TextOut out("string_hash_to_newline");
    char previous = 0;
    for (const char* p = text; *p; previous = *p++) {
        if (*p == '#' && previous != '\\')
            out.Append("\r\n", 2);
        else
            out.AppendByte(*p);
    }
    out.ToResult(result);
}

void F_StringTrimStart(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_trim_start")) return;
    const char* text = OvGetString(args, 0);
    String_Trim_Start(&text);
    OvCreateString(&result, text);
}

void F_StringTrimEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_trim_end")) return;
    ScopedBlock<char> out;
    String_Trim_End(out.slot(), OvGetString(args, 0));
    OvCreateString(&result, out.get() ? out.get() : "");
}

void F_StringTrim(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_trim")) return;
    const char* text = OvGetString(args, 0);
    String_Trim_Start(&text);
    ScopedBlock<char> out;
    String_Trim_End(out.slot(), text);
    OvCreateString(&result, out.get() ? out.get() : "");
}

void F_StringStartsWith(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_starts_with")) return;
    const char* text = OvGetString(args, 0);
    const char* prefix = OvGetString(args, 1);
    SetBool(result, utf8_strncmp(text, prefix, utf8_strlen(prefix)) == 0);
}

void F_StringEndsWith(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_ends_with")) return;
    const char* text = OvGetString(args, 0);
    const char* suffix = OvGetString(args, 1);
    int textChars = utf8_strlen(text);
    int suffixChars = utf8_strlen(suffix);
    if (suffixChars > textChars) return SetBool(result, false);
    const char* tail = utf8_skip_chars(text, textChars - suffixChars);
    SetBool(result, utf8_strncmp(tail, suffix, suffixChars) == 0);
}

void F_StringSplit(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_split")) return;
    bool removeEmpty = BoolArgOr(argc, args, 2, false);
    double maxSplits = RealArgOr(argc, args, 3, 2147483647.0);
    const char* delimiter = OvGetString(args, 1);
    if (maxSplits <= 0 || !*delimiter) return SetSingleArray(result, args[0]);
    SetStringArray(result, Split(OvGetString(args, 0), {std::string(delimiter)}, removeEmpty, maxSplits));
}

void F_StringSplitExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_split_ext")) return;
    if (ArrayArg(argc, args, 1, "string_split_ext") == nullptr) return;
    bool removeEmpty = BoolArgOr(argc, args, 2, false);
    double maxSplits = RealArgOr(argc, args, 3, 2147483647.0);
    if (maxSplits <= 0) return SetSingleArray(result, args[0]);
    RefDynamicArrayOfRValue* array = ArrayOf(args[1]);
    std::vector<std::string> delimiters = ElementTexts(args[1], 0, array ? Array_GetLength(array) : 0, 1);
    SetStringArray(result, Split(OvGetString(args, 0), delimiters, removeEmpty, maxSplits));
}

static void Join(RValue& result, const char* delimiter, const std::vector<std::string>& texts,
                 const char* name) {
    TextOut out(name);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out.Append(delimiter);
        out.Append(texts[i].data(), texts[i].size());
    }
    out.ToResult(result);
}

void F_StringJoin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedArgs(argc, 1, "string_join")) return;
    const char* delimiter = OvGetString(args, 0);
    std::string kept(delimiter);
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i)
        texts.push_back(ValueText(&args[i]));
    Join(result, kept.c_str(), texts, "string_join");
}

void F_StringJoinExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return OvCreateString(&result, "");
    if (ArrayArg(argc, args, 1, "string_build_ext") == nullptr) return;
    std::string delimiter(OvGetString(args, 0));
    RefDynamicArrayOfRValue* array = ArrayOf(args[1]);
    ArrayVisit it = computeIterationValues(argc, args, 2, array ? Array_GetLength(array) : 0);
    Join(result, delimiter.c_str(), ElementTexts(args[1], it.start, it.count, it.step), "string_join_ext");
}

void F_StringConcat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedsAtLeast(argc, 1, "string_contact")) return;
    std::vector<std::string> texts;
    for (int i = 0; i < argc; ++i)
        texts.push_back(ValueText(&args[i]));
    Join(result, "", texts, "string_concat");
}

void F_StringConcatExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, "string_build_ext");
    if (array == nullptr) return;
    ArrayVisit it = computeIterationValues(argc, args, 1, Array_GetLength(array));
    Join(result, "", ElementTexts(args[0], it.start, it.count, it.step), "string_concat_ext");
}

void F_StringForeach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!NeedArgs(argc, 2, "string_foreach")) return;
    if (!IsFunctionArg(args[1])) {
        OvError("string_foreach :: argument 1 is not a method (%s)", KindName(&args[1]));
        return;
    }
    // The callback may change the variables that hold the text or the method:
    // work on a copy of the text and keep the method alive.
    std::string text(OvGetString(args, 0));
    OvRValue function;
    COPY_RValue(&function, &args[1]);
    std::vector<size_t> starts;
    for (const char* p = text.c_str(); *p; p = utf8_next_char(p))
        starts.push_back(static_cast<size_t>(p - text.c_str()));
    starts.push_back(text.size());
    int64_t chars = static_cast<int64_t>(starts.size()) - 1;

    double position = RealArgOr(argc, args, 2, 1.0);
    double length = RealArgOr(argc, args, 3, static_cast<double>(chars));
    if (chars == 0 || std::isnan(length)) return;
    int64_t start = 0;
    if (position > 0)
        start = OvTruncToInt64(std::min(position, 9.0e18)) - 1;
    else if (position < 0)
        start = chars + OvTruncToInt64(std::max(position, -9.0e18));
    start = std::clamp<int64_t>(start, 0, chars - 1);
    int64_t count;
    int step = 1;
    if (length >= 0) {
        count = std::min<int64_t>(start + OvTruncToInt64(std::min(length, 9.0e18)), chars) - start;
    } else {
        count = std::min<int64_t>(start + 1, OvTruncToInt64(std::min(-length, 9.0e18)));
        step = -1;
    }
    for (int64_t i = 0, index = start; i < count; ++i, index += step) {
        size_t from = starts[static_cast<size_t>(index)];
        size_t to = starts[static_cast<size_t>(index) + 1];
        OvRValue character;
        SetString(character, text.c_str() + from, to - from);
        OvRValue at(static_cast<int>(index + 1));
        OvRValue* callArgs[2] = {&character, &at};
        OvRValue ignored;
        OvFRL_CallMethod(self, other, ignored, 2, function, callArgs);
    }
}

// --- registration -----------------------------------------------------------------------------

const StringBuiltinRow g_StringBuiltinRows[] = {
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_pos_ext", F_StringPosExt, 3},
    {"string_last_pos", F_StringLastPos, 2},
    {"string_last_pos_ext", F_StringLastPosExt, 3},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"string_hash_to_newline", F_StringHashToNewline, 1},
    {"string_ext", F_StringExt, 2},
    {"string_trim_start", F_StringTrimStart, 1},
    {"string_trim_end", F_StringTrimEnd, 1},
    {"string_trim", F_StringTrim, 1},
    {"string_starts_with", F_StringStartsWith, 2},
    {"string_ends_with", F_StringEndsWith, 2},
    {"string_split", F_StringSplit, -1},
    {"string_split_ext", F_StringSplitExt, -1},
    {"string_join", F_StringJoin, -1},
    {"string_join_ext", F_StringJoinExt, -1},
    {"string_concat", F_StringConcat, -1},
    {"string_concat_ext", F_StringConcatExt, -1},
    {"string_foreach", F_StringForeach, -1},
};
const int g_StringBuiltinRowCount =
    static_cast<int>(sizeof g_StringBuiltinRows / sizeof g_StringBuiltinRows[0]);

void InitStringFunctions() {
    for (const StringBuiltinRow& row : g_StringBuiltinRows)
        Function_Add(row.name, row.function, row.argc, true);
}
