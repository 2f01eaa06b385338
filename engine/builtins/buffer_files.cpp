// Buffer files, Base64, digests and compression: the IBuffer operations that
// move a buffer's bytes to and from the outside, and the builtins that call them.
#include <zlib.h>

#include <cstring>

#include "engine/builtins/buffer.h"
#include "engine/builtins/buffer_builtins.h"
#include "engine/runner/load/text_utils.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/bytes/crc32.h"
#include "engine/support/bytes/md5.h"
#include "engine/support/bytes/sha1.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

namespace {

// The inflated output starts at this many bytes (or twice the input).
constexpr int kInflateStart = 8192;
int64_t g_InflateLimit = kReadFileLimit;

// A byte range of the buffer: start and count (count 0: empty).
struct Range {
    int offset = 0;
    int64_t length = 0;
};

Range UsedRange(const IBuffer& b, int offset, int length) {
    const int used = b.m_UsedSize;
    if (used <= 0) return {};
    if (offset < 0) offset = 0;
    if (offset >= used) offset = used - 1;
    int64_t n = length < 0 ? used : length;
    if (n > used - offset) n = used - offset;
    return {offset, n};
}

// The size range; in a wrap buffer the length may pass the size.
Range SizeRange(const IBuffer& b, int offset, int length) {
    const int size = b.m_Size;
    if (size <= 0) return {};
    int64_t n = length < 0 ? size : length;
    if (b.m_Type == eBuffer_Format_Wrap) {
        offset %= size;
        if (offset < 0) offset += size;
        return {offset, n};
    }
    if (offset < 0) offset = 0;
    if (offset >= size) offset = size - 1;
    if (n > size - offset) n = size - offset;
    return {offset, n};
}

// Calls piece(bytes, count) over the range: from the offset to the end of the
// buffer, then from 0 as often as the length asks.
template <typename Piece> void ForEachPiece(const IBuffer& b, Range r, Piece piece) {
    int64_t left = r.length;
    int64_t at = r.offset;
    while (left > 0) {
        const int64_t n = left < b.m_Size - at ? left : b.m_Size - at;
        piece(b.m_pData + at, static_cast<int>(n));
        left -= n;
        at = 0;
    }
}

bool IsURL(const char* name) {
    return strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0;
}

} // namespace

int64_t Buffer_InflateLimit() {
    return g_InflateLimit;
}

void Buffer_SetInflateLimit(int64_t bytes) {
    g_InflateLimit = bytes;
}

bool IBuffer::Save(const char* name, int offset, int length) {
    const Range r = UsedRange(*this, offset, length);
    return LoadSave::WriteFile(name, m_pData + r.offset, static_cast<int>(r.length));
}

bool IBuffer::Load(const char* name, int sourceOffset, int length, int destinationOffset) {
    if (name == nullptr || IsURL(name)) return false;
    unsigned size = 0;
    unsigned char* bytes = LoadSave::ReadSaveOrBundleFile(name, &size);
    if (bytes == nullptr) return false;
    CopyMemoryToBuffer(this, bytes, static_cast<int>(size), sourceOffset, length, destinationOffset,
                       m_Type == eBuffer_Format_Grow || m_Size == 0, m_Type == eBuffer_Format_Wrap, false);
    MemoryManager::Free(bytes);
    return true;
}

void IBuffer::Base64encode(RValue* result, int offset, int length) {
    const Range r = UsedRange(*this, offset, length);
    const int64_t textSize = 4 * ((r.length + 2) / 3) + 1;
    char* text = static_cast<char*>(OV_ALLOC(static_cast<size_t>(textSize)));
    base64_encode(m_pData + r.offset, static_cast<int>(r.length), text, static_cast<int>(textSize));
    OvCreateString(result, text);
    OV_FREE(text);
}

bool IBuffer::Base64decode(const char* text, int destinationOffset, int length) {
    if (text == nullptr) return false;
    const int decoded = base64_decoded_length(text);
    if (decoded <= 0) return false;
    // Zeroed: the length comes from the text's length, decoding may stop sooner.
    auto* block = static_cast<unsigned char*>(OV_CALLOC(static_cast<size_t>(decoded)));
    base64_decode(text, decoded, block, false);
    CopyMemoryToBuffer(this, block, decoded, 0, length, destinationOffset,
                       m_Type == eBuffer_Format_Grow || m_Size == 0, m_Type == eBuffer_Format_Wrap, false);
    OV_FREE(block);
    return true;
}

void IBuffer::MD5(RValue* result, int offset, int length) {
    if (m_Size <= 0) return;
    MD5_CTX context;
    MD5Init(&context);
    ForEachPiece(*this, SizeRange(*this, offset, length),
                 [&](const uint8_t* bytes, int n) { MD5Update(&context, bytes, static_cast<uint32_t>(n)); });
    MD5Final(&context);
    char hex[33];
    MD5Hex(&context, hex);
    OvCreateString(result, hex);
}

void IBuffer::SHA1(RValue* result, int offset, int length) {
    SHA1Context context;
    SHA1Reset(&context);
    ForEachPiece(*this, SizeRange(*this, offset, length),
                 [&](const uint8_t* bytes, int n) { SHA1Input(&context, bytes, static_cast<uint32_t>(n)); });
    SHA1Result(&context);
    char hex[41];
    SHA1Hex(&context, hex);
    OvCreateString(result, hex);
}

void IBuffer::CRC32(RValue* result, int offset, int length) {
    InitFastCRC();
    uint32_t crc = 0xFFFFFFFFu;
    ForEachPiece(*this, SizeRange(*this, offset, length), [&](const uint8_t* bytes, int n) {
        crc = CalcCRC(static_cast<const void*>(bytes), n, crc);
    });
    FREE_RValue(result);
    InitReal(*result, crc);
}

uint8_t* IBuffer::Compress(int offset, int length, int* outLength) {
    const Range r = UsedRange(*this, offset, length);
    if (r.length <= 0) return nullptr;
    // compressBound covers every input, incompressible ones included.
    uLongf produced = compressBound(static_cast<uLong>(r.length));
    auto* block = static_cast<uint8_t*>(OV_ALLOC(produced));
    if (block == nullptr) return nullptr;
    if (compress2(block, &produced, m_pData + r.offset, static_cast<uLong>(r.length),
                  Z_DEFAULT_COMPRESSION) != Z_OK ||
        produced > static_cast<uLongf>(MaxSize())) {
        OV_FREE(block);
        return nullptr;
    }
    auto* shrunk = static_cast<uint8_t*>(OV_REALLOC(block, produced));
    if (shrunk != nullptr) block = shrunk;
    *outLength = static_cast<int>(produced);
    return block;
}

uint8_t* IBuffer::Decompress(int* outLength) {
    *outLength = 0;
    if (m_pData == nullptr || m_UsedSize <= 0) return nullptr;
    z_stream stream{};
    const int init = inflateInit(&stream);
    if (init != Z_OK) {
        rel_csol.Output("inflateInit failed with error:%d\n", init);
        return nullptr;
    }
    // The output doubles when full (the bytes are the same as with any other
    // growth), up to what the limit and a buffer of this alignment hold.
    const int64_t limit = g_InflateLimit < MaxSize() ? g_InflateLimit : MaxSize();
    int64_t capacity = static_cast<int64_t>(m_UsedSize) * 2 > kInflateStart
                           ? static_cast<int64_t>(m_UsedSize) * 2
                           : kInflateStart;
    if (capacity > limit) capacity = limit;
    auto* block = static_cast<uint8_t*>(OV_ALLOC(static_cast<size_t>(capacity)));
    stream.next_in = m_pData;
    stream.avail_in = static_cast<uInt>(m_UsedSize);
    int64_t produced = 0;
    int code = Z_OK;
    bool tooLarge = false;
    while (block != nullptr) {
        stream.next_out = block + produced;
        stream.avail_out = static_cast<uInt>(capacity - produced);
        code = inflate(&stream, Z_NO_FLUSH);
        produced = capacity - stream.avail_out;
        if (code != Z_OK || stream.avail_out > 0) break;
        if (capacity >= limit) {
            tooLarge = true;
            break;
        }
        const int64_t grown = capacity * 2 < limit ? capacity * 2 : limit;
        auto* bigger = static_cast<uint8_t*>(OV_REALLOC(block, static_cast<size_t>(grown)));
        if (bigger == nullptr) break;
        block = bigger;
        capacity = grown;
    }
    const char* message = stream.msg;
    if (code == Z_STREAM_END && block != nullptr) {
        inflateEnd(&stream);
        *outLength = static_cast<int>(produced);
        return block;
    }
    if (tooLarge)
        rel_csol.Output("inflate failed: the data inflates to more than %lld bytes\n",
                        static_cast<long long>(limit));
    else
        // A stream that stops with input left over, or runs out of input, is as
        // broken as one zlib rejects.
        rel_csol.Output("inflate failed with error:%d %s\n", code == Z_OK ? Z_BUF_ERROR : code,
                        message != nullptr ? message : "");
    inflateEnd(&stream);
    OV_FREE(block);
    return nullptr;
}

// --- builtins -------------------------------------------------------------------------

namespace {

using Args = BuiltinArgs<5>;

// The buffer of argument 0, or null after "Illegal Buffer Index %d".
IBuffer* BufferArg(const Args& a) {
    const int index = OvGetInt32(a.get(), 0);
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) OvError("Illegal Buffer Index %d", index);
    return buffer;
}

// A new table buffer over a block made from a source buffer: fast sources copy
// it (the block is released), the others adopt it. -1 for no block.
int BufferFromBlock(const IBuffer& source, uint8_t* block, int length) {
    if (block == nullptr || length <= 0) {
        OV_FREE(block);
        return -1;
    }
    const bool fast = source.m_Type == eBuffer_Format_Fast;
    const int index = AllocateIBuffer(block, length, !fast, source.m_Type, source.m_Alignment);
    if (fast) OV_FREE(block);
    return index;
}

} // namespace

void F_BUFFER_Save(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 2);
    SetReal(result, 0.0);
    IBuffer* buffer = BufferArg(a);
    if (buffer == nullptr) return;
    buffer->Save(OvGetString(a.get(), 1), 0, -1);
}

void F_BUFFER_Save_Ext(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 4);
    IBuffer* buffer = BufferArg(a);
    if (buffer == nullptr) return;
    const char* name = OvGetString(a.get(), 1);
    const int offset = OvGetInt32(a.get(), 2);
    const int length = OvGetInt32(a.get(), 3);
    buffer->Save(name, offset, length);
}

void F_BUFFER_Load(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, -1.0);
    const char* name = OvGetString(a.get(), 0);
    IBuffer* buffer = new Buffer_Standard();
    if (!buffer->Load(name, 0, -1, 0)) {
        delete buffer;
        rel_csol.Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        return;
    }
    SetReal(result, StoreIBuffer(buffer));
}

void F_BUFFER_Load_Ext(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    IBuffer* buffer = BufferArg(a);
    if (buffer == nullptr) return;
    const char* name = OvGetString(a.get(), 1);
    buffer->Load(name, 0, -1, OvGetInt32(a.get(), 2));
}

void F_BUFFER_Load_Partial(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 5);
    IBuffer* buffer = BufferArg(a);
    if (buffer == nullptr) return;
    const char* name = OvGetString(a.get(), 1);
    const int sourceOffset = OvGetInt32(a.get(), 2);
    const int length = OvGetInt32(a.get(), 3);
    buffer->Load(name, sourceOffset, length, OvGetInt32(a.get(), 4));
}

void F_BUFFER_MD5(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    IBuffer* buffer = BufferArg(a);
    if (buffer != nullptr) buffer->MD5(&result, OvGetInt32(a.get(), 1), OvGetInt32(a.get(), 2));
}

void F_BUFFER_SHA1(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    IBuffer* buffer = BufferArg(a);
    if (buffer != nullptr) buffer->SHA1(&result, OvGetInt32(a.get(), 1), OvGetInt32(a.get(), 2));
}

void F_BUFFER_CRC32(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    IBuffer* buffer = BufferArg(a);
    if (buffer != nullptr) buffer->CRC32(&result, OvGetInt32(a.get(), 1), OvGetInt32(a.get(), 2));
}

void F_BUFFER_Base64_Encode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    IBuffer* buffer = BufferArg(a);
    if (buffer != nullptr) buffer->Base64encode(&result, OvGetInt32(a.get(), 1), OvGetInt32(a.get(), 2));
}

void F_BUFFER_Base64_Decode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, -1.0);
    IBuffer* buffer = new Buffer_Standard();
    if (!buffer->Base64decode(OvGetString(a.get(), 0), 0, -1)) {
        delete buffer;
        return;
    }
    SetReal(result, StoreIBuffer(buffer));
}

void F_BUFFER_Base64_Decode_Ext(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    IBuffer* buffer = BufferArg(a);
    if (buffer == nullptr) return;
    const char* text = OvGetString(a.get(), 1);
    buffer->Base64decode(text, OvGetInt32(a.get(), 2), -1);
}

void F_BUFFER_Compress(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 3);
    SetReal(result, -1.0);
    IBuffer* buffer = GetIBuffer(OvGetInt32(a.get(), 0));
    if (buffer == nullptr) {
        OvError("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    int length = 0;
    uint8_t* block = buffer->Compress(OvGetInt32(a.get(), 1), OvGetInt32(a.get(), 2), &length);
    SetReal(result, BufferFromBlock(*buffer, block, length));
}

void F_BUFFER_Decompress(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Args a(argc, args, 1);
    SetReal(result, -1.0);
    IBuffer* buffer = GetIBuffer(OvGetInt32(a.get(), 0));
    if (buffer == nullptr) {
        OvError("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int length = 0;
    uint8_t* block = buffer->Decompress(&length);
    SetReal(result, BufferFromBlock(*buffer, block, length));
}
