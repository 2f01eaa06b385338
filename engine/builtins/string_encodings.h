// String encodings and digests: Base64 of strings, and MD5 and SHA-1 of
// strings and files as lower-case hexadecimal text. InitOvkinFunctions
// registers the eight rows (InitStringEncodingFunctions) between the platform
// queries and the network state; each takes one argument, read with
// OvGetString (a number gives its text), and raises no error of its own.
//
//   base64_encode        the bytes before the first zero, RFC 4648 with '='
//   base64_decode        decodes up to the first '=' or non-alphabet byte; the
//                        result ends at the first zero byte the data holds
//   md5_string_utf8      the digest of the bytes
//   sha1_string_utf8
//   md5_string_unicode   the digest of 16-bit little-endian units: one per code
//   sha1_string_unicode  point up to U+FFFF, else its low 16 bits then the
//                        code point shifted right by 16 (not a surrogate pair)
//   md5_file, sha1_file  the save-area copy, else the bundle's; "" for neither
//
// Main thread only.
#pragma once

#include "engine/script/value/rvalue.h"

class CInstance;

#define ENCODING_BUILTIN(name)                                                                               \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

ENCODING_BUILTIN(F_Ovkin_Base64Encode);
ENCODING_BUILTIN(F_Ovkin_Base64Decode);
ENCODING_BUILTIN(F_Ovkin_MD5Utf8);
ENCODING_BUILTIN(F_Ovkin_MD5Unicode);
ENCODING_BUILTIN(F_Ovkin_MD5File);
ENCODING_BUILTIN(F_Ovkin_SHA1Utf8);
ENCODING_BUILTIN(F_Ovkin_SHA1Unicode);
ENCODING_BUILTIN(F_Ovkin_SHA1File);

// Appends the eight rows in their order (Function_Add).
void InitStringEncodingFunctions();
