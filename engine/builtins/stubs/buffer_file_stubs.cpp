// Stand-ins for the buffer rows of files, digests, Base64 and compression
// (buffer_builtins.h) until that family is built: each accepts its call,
// leaves the result undefined and reports the call (stub_log.h).
#include "engine/builtins/buffer_builtins.h"
#include "engine/support/stub_log.h"

#define BUFFER_STUB(name)                                                                                    \
    void name(RValue&, CInstance*, CInstance*, int, RValue*) {                                               \
        StubCall(#name);                                                                                     \
    }

BUFFER_STUB(F_BUFFER_Save)
BUFFER_STUB(F_BUFFER_Save_Ext)
BUFFER_STUB(F_BUFFER_Load)
BUFFER_STUB(F_BUFFER_Load_Ext)
BUFFER_STUB(F_BUFFER_Load_Partial)
BUFFER_STUB(F_BUFFER_MD5)
BUFFER_STUB(F_BUFFER_SHA1)
BUFFER_STUB(F_BUFFER_CRC32)
BUFFER_STUB(F_BUFFER_Base64_Encode)
BUFFER_STUB(F_BUFFER_Base64_Decode)
BUFFER_STUB(F_BUFFER_Base64_Decode_Ext)
BUFFER_STUB(F_BUFFER_Compress)
BUFFER_STUB(F_BUFFER_Decompress)
