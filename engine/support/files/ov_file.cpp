// In-memory files over the save-area and bundle layer.
#include "engine/support/files/ov_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/utf8.h"

namespace {

constexpr long long kLimit = kReadFileLimit;
static_assert(kLimit < INT_MAX, "positions and sizes of in-memory files are ints");

// Makes room for bytes up to `end` (exclusive); the bytes between the old size
// and `end` are zero. False when end passes the limit.
bool Reserve(OvFileBuffer& b, long long end) {
    if (end > kLimit) return false;
    if (end > b.capacity) {
        long long grown = b.capacity < 64 ? 64 : (long long)b.capacity * 2;
        if (grown < end) grown = end;
        if (grown > kLimit) grown = kLimit;
        b.data = static_cast<unsigned char*>(OV_REALLOC(b.data, (size_t)grown));
        b.capacity = (int)grown;
    }
    if (end > b.size) std::memset(b.data + b.size, 0, (size_t)(end - b.size));
    return true;
}

// Writes n bytes at the position; the bytes written (all or nothing).
size_t WriteBytes(_OvFILE* f, const void* src, size_t n) {
    if (f == nullptr || n == 0) return 0;
    OvFileBuffer& b = f->buffer;
    long long end = (long long)b.position + (long long)(n > (size_t)kLimit ? (size_t)kLimit + 1 : n);
    if (!Reserve(b, end)) {
        rel_csol.Output("%s: an in-memory file may not pass %lld bytes, nothing written\n",
                        f->path != nullptr ? f->path : "file", kLimit);
        return 0;
    }
    std::memcpy(b.data + b.position, src, n);
    b.position = (int)end;
    if (b.position > b.size) b.size = b.position;
    if (b.position > b.usedSize) b.usedSize = b.position;
    return n;
}

// The whole file of a name, as fopen reads it: the bundle first, then the save area.
unsigned char* ReadWhole(const char* name, unsigned* len) {
    unsigned char* data = LoadSave::ReadBundleFile(name, len);
    return data != nullptr ? data : LoadSave::ReadSaveFile(name, len);
}

char* Copy(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* out = static_cast<char*>(OV_ALLOC(n));
    std::memcpy(out, text, n);
    return out;
}

// The bytes strtod may take for one number: signs, digits, the point,
// letters (exponents, hex digits, "inf", "nan") and the "(...)" of a nan.
bool NumberByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
           c == '-' || c == '.' || c == '_' || c == '(' || c == ')';
}

} // namespace

namespace LoadSave {

_OvFILE* fopen(const char* name, const char* mode) {
    if (name == nullptr || mode == nullptr) return nullptr;
    bool text = std::strchr(mode, 't') != nullptr, read = std::strchr(mode, 'r') != nullptr;
    bool write = std::strchr(mode, 'w') != nullptr, append = std::strchr(mode, 'a') != nullptr;
    bool writes = write || append || std::strchr(mode, '+') != nullptr;
    if (writes) {
        char mapped[kLoadSavePathSize];
        _GetSaveFileName(mapped, sizeof mapped, name);
        if (mapped[0] == '\0') {
            rel_csol.Output("fopen: %s cannot be written outside the save area\n", name);
            return nullptr;
        }
    }
    unsigned len = 0;
    unsigned char* data = (read || append) ? ReadWhole(name, &len) : nullptr;
    if (data == nullptr && !writes) return nullptr;

    _OvFILE* f = new _OvFILE{};
    f->textMode = text;
    if (data != nullptr) {
        f->buffer.data = data; // len + 1 bytes: the reader's terminating NUL
        f->buffer.capacity = (int)len + 1;
        f->buffer.size = (int)len;
        if (text && len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) f->buffer.position = 3;
    }
    if (writes) {
        if (append) f->buffer.position = f->buffer.size;
        // Closing without a write rewrites what was read.
        f->buffer.usedSize = f->buffer.size;
        f->path = Copy(name);
        f->writeBack = true;
    }
    return f;
}

void fclose(_OvFILE* file) {
    if (file == nullptr) return;
    if (file->writeBack && file->path != nullptr &&
        !WriteFile(file->path, file->buffer.data, file->buffer.usedSize))
        rel_csol.Output("fclose: could not write %s\n", file->path);
    OV_FREE(file->path);
    OV_FREE(file->buffer.data);
    delete file;
}

int ftell(_OvFILE* file) {
    return file != nullptr ? file->buffer.position : -1;
}

int fseek(_OvFILE* file, long offset, int whence) {
    if (file == nullptr) return -1;
    OvFileBuffer& b = file->buffer;
    // Offsets are clamped first, so that adding them cannot overflow.
    long long off = offset < -kLimit ? -kLimit : offset > kLimit ? kLimit : offset;
    long long pos = b.position;
    switch (whence) {
    case 0:
        pos = off;
        break;
    case 1:
        pos += off;
        break;
    case 2:
        if (off < 0) off = 0;
        pos = off > b.size ? 0 : b.size - off;
        break;
    default:
        break;
    }
    b.position = (int)(pos < 0 ? 0 : pos > kLimit ? kLimit : pos);
    return b.position;
}

bool ovfeof(_OvFILE* file) {
    return file == nullptr || file->buffer.position >= file->buffer.size;
}

bool ovfeoln(_OvFILE* file) {
    if (ovfeof(file)) return true;
    unsigned char c = file->buffer.data[file->buffer.position];
    return c == '\r' || c == '\n';
}

int fgetc(_OvFILE* file) {
    if (file == nullptr) return -1;
    OvFileBuffer& b = file->buffer;
    if (b.position >= b.size) {
        if (b.position < kLimit) ++b.position;
        return -1;
    }
    return (int)(signed char)b.data[b.position++];
}

int freadreal(_OvFILE* file, double* out) {
    if (out != nullptr) *out = 0.0;
    if (file == nullptr) return 0;
    OvFileBuffer& b = file->buffer;
    while (b.position < b.size) {
        // One character, decoded from at most four bytes that lie in the file.
        char ch[5] = {};
        std::memcpy(ch, b.data + b.position, (size_t)std::min(4, b.size - b.position));
        const char* next = ch;
        uint32_t code = utf8_extract_char(&next);
        if (next == ch || !utf8_is_space_code(code)) break;
        b.position += (int)(next - ch);
    }
    // strtod needs a terminated text; the file's bytes are not.
    int end = b.position;
    while (end < b.size && NumberByte(b.data[end]))
        ++end;
    std::string number(reinterpret_cast<const char*>(b.data) + b.position, (size_t)(end - b.position));
    char* stop = nullptr;
    double value = std::strtod(number.c_str(), &stop);
    int used = (int)(stop - number.c_str());
    if (used == 0) return 0;
    if (out != nullptr) *out = value;
    b.position += used;
    return used;
}

size_t fread(void* dst, size_t size, size_t count, _OvFILE* file) {
    if (file == nullptr || dst == nullptr) return 0;
    OvFileBuffer& b = file->buffer;
    size_t avail = b.position < b.size ? (size_t)(b.size - b.position) : 0;
    size_t n = (count != 0 && size > avail / count) ? avail : size * count;
    if (n > avail) n = avail;
    if (n > 0) std::memcpy(dst, b.data + b.position, n);
    b.position += (int)n;
    return n;
}

size_t fwrite(const void* src, size_t size, size_t count, _OvFILE* file) {
    if (src == nullptr || size == 0 || count == 0) return 0;
    // A product that overflows is larger than any file may be.
    size_t n = size > (size_t)kLimit / count ? (size_t)kLimit + 1 : size * count;
    return WriteBytes(file, src, n);
}

int fputs(_OvFILE* file, const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
        out += *p;
    }
    return (int)WriteBytes(file, out.data(), out.size());
}

} // namespace LoadSave
