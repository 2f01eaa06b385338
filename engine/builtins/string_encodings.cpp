// String encodings and digests: Base64 of strings and the MD5 and SHA-1 of
// strings and files, and their registration rows.
#include "engine/builtins/string_encodings.h"

#include <cstring>
#include <string>

#include "engine/runner/load/text_utils.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/bytes/md5.h"
#include "engine/support/bytes/sha1.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/utf8.h"

namespace {

using Args = BuiltinArgs<1>;

// The two digests behind one interface: Add bytes, then Hex once.
class Md5Digest {
public:
    Md5Digest() { MD5Init(&m_context); }
    void Add(const void* bytes, size_t n) { MD5Update(&m_context, bytes, static_cast<uint32_t>(n)); }
    std::string Hex() {
        MD5Final(&m_context);
        char hex[33];
        MD5Hex(&m_context, hex);
        return hex;
    }

private:
    MD5_CTX m_context;
};

class Sha1Digest {
public:
    Sha1Digest() { SHA1Reset(&m_context); }
    void Add(const void* bytes, size_t n) { SHA1Input(&m_context, bytes, static_cast<uint32_t>(n)); }
    std::string Hex() {
        SHA1Result(&m_context);
        char hex[41];
        SHA1Hex(&m_context, hex);
        return hex;
    }

private:
    SHA1Context m_context;
};

template <typename Digest> std::string DigestUtf8(const char* text) {
    Digest digest;
    digest.Add(text, strlen(text));
    return digest.Hex();
}

// Each code point as one 16-bit little-endian unit, or two (low 16 bits, then
// the rest) above U+FFFF.
template <typename Digest> std::string DigestUnicode(const char* text) {
    Digest digest;
    const char* cursor = text;
    while (*cursor != '\0') {
        const uint32_t cp = utf8_extract_char(&cursor);
        uint8_t units[4] = {uint8_t(cp), uint8_t(cp >> 8), uint8_t(cp >> 16), uint8_t(cp >> 24)};
        digest.Add(units, cp > 0xFFFF ? 4 : 2);
    }
    return digest.Hex();
}

// "" when neither the save area nor the bundle has the file.
template <typename Digest> std::string DigestFile(const char* name) {
    unsigned length = 0;
    unsigned char* bytes = LoadSave::ReadSaveOrBundleFile(name, &length);
    if (bytes == nullptr) return {};
    Digest digest;
    digest.Add(bytes, length);
    MemoryManager::Free(bytes);
    return digest.Hex();
}

using TextFn = std::string (*)(const char*);

void ReturnText(RValue& result, int argc, RValue* args, TextFn fn) {
    Args a(argc, args, 1);
    const std::string text = fn(OvGetString(a.get(), 0));
    OvCreateString(&result, text.c_str());
}

} // namespace

void F_Ovkin_Base64Encode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    const char* text = OvGetString(a.get(), 0);
    const size_t count = strlen(text);
    const size_t size = 4 * ((count + 2) / 3) + 1;
    char* encoded = static_cast<char*>(OV_ALLOC(size));
    base64_encode(text, static_cast<int>(count), encoded, static_cast<int>(size));
    OvCreateString(&result, encoded);
    OV_FREE(encoded);
}

void F_Ovkin_Base64Decode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    const char* text = OvGetString(a.get(), 0);
    const int size = base64_decoded_length(text) + 1;
    auto* decoded = static_cast<unsigned char*>(OV_ALLOC(static_cast<size_t>(size)));
    base64_decode(text, size, decoded, true);
    decoded[size - 1] = 0;
    OvCreateString(&result, reinterpret_cast<const char*>(decoded));
    OV_FREE(decoded);
}

void F_Ovkin_MD5Utf8(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ReturnText(result, argc, args, DigestUtf8<Md5Digest>);
}

void F_Ovkin_MD5Unicode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ReturnText(result, argc, args, DigestUnicode<Md5Digest>);
}

void F_Ovkin_MD5File(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ReturnText(result, argc, args, DigestFile<Md5Digest>);
}

void F_Ovkin_SHA1Utf8(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ReturnText(result, argc, args, DigestUtf8<Sha1Digest>);
}

void F_Ovkin_SHA1Unicode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ReturnText(result, argc, args, DigestUnicode<Sha1Digest>);
}

void F_Ovkin_SHA1File(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ReturnText(result, argc, args, DigestFile<Sha1Digest>);
}

void InitStringEncodingFunctions() {
    Function_Add("base64_encode", F_Ovkin_Base64Encode, 1, false);
    Function_Add("base64_decode", F_Ovkin_Base64Decode, 1, false);
    Function_Add("md5_string_unicode", F_Ovkin_MD5Unicode, 1, false);
    Function_Add("md5_string_utf8", F_Ovkin_MD5Utf8, 1, false);
    Function_Add("md5_file", F_Ovkin_MD5File, 1, false);
    Function_Add("sha1_string_unicode", F_Ovkin_SHA1Unicode, 1, false);
    Function_Add("sha1_string_utf8", F_Ovkin_SHA1Utf8, 1, false);
    Function_Add("sha1_file", F_Ovkin_SHA1File, 1, false);
}
