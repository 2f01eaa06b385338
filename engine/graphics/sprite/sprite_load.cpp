// The "SPRT" chunk: one CSprite per record, into the sprite table.
//
// Chunk body: s32 count, count u32 record offsets from the image base (0 =
// empty slot). Record (OvSprite), 32-bit little-endian words:
//   0 name offset   4 width   8 height   12 bbox left   16 bbox right
//   20 bbox bottom  24 bbox top   28 transparent   32 smooth   36 preload
//   40 bbox mode    44 collision kind (1 precise, 2 rotated rectangle)
//   48 x origin     52 y origin   56 frame count n, or -1: extended header
// Plain (n >= 0), from 60: n entry offsets, s32 m, m masks. With g_isTarsel
// and n = 0 the real count is at 60 and the list starts at 64.
// Extended: 60 version v, 64 kind; with g_isTarsel 68 f32 playback speed,
// 72 speed type, 76 sequence offset (v >= 2), 80 nine-slice offset (v >= 3).
// The kind's body follows the last field present (76, 80 or 84; 68 without
// g_isTarsel):
//   kind 0  [s32 n (g_isTarsel only)] n entry offsets, s32 m, m masks
//   kind 1  s32 format f; f >= 8: s32 e, e entry offsets; the vector data
//   kind 2  u32 skeleton version s, s32 (unread), s32 JSON length, s32 atlas
//           length; s <= 1: s32 texture bytes, width, height, data at +28;
//           s 2 or 3: s32 texture count, data at +20 (per texture s32 width,
//           height, byte size and the bytes)
// A mask is (width + 7) / 8 bytes a row, height rows. The sequence block is
// one u32 and the sequence record; the nine-slice block is 40 bytes: left,
// top, right, bottom, enabled, five tile modes.
//
// Every offset, count and size is checked against the image; a record that
// does not fit fails the load with "Corrupt game data" naming the chunk and
// the offset (Wad_ReportCorrupt), and no sprite is made from it.
#include "engine/graphics/sprite/sprite_load.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/graphics/graphics_services.h"
#include "engine/graphics/sprite/sprite_table.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/memory/memory_manager.h"

namespace {

// Reads little-endian words of one record by file offset, remembering the
// first read that falls outside the image.
class RecordReader {
public:
    RecordReader(const unsigned char* base, uint32_t imageSize, uint32_t record)
        : m_base(base), m_size(imageSize), m_record(record) {}

    // True when size bytes at record + at lie inside the image; otherwise
    // records what was missing (the first failure is kept).
    bool Need(uint64_t at, uint64_t size, const char* what) {
        if (m_what == nullptr && Wad_InRange(m_size, m_record + at, size)) return true;
        Fail(at, what);
        return false;
    }
    void Fail(uint64_t at, const char* what) {
        if (m_what != nullptr) return;
        m_what = what;
        m_failAt = m_record + at;
    }
    int32_t S32(uint64_t at) const { return (int32_t)Wad_ReadU32(m_base + m_record + at); }
    uint32_t U32(uint64_t at) const { return Wad_ReadU32(m_base + m_record + at); }
    float F32(uint64_t at) const {
        const uint32_t bits = U32(at);
        float f;
        memcpy(&f, &bits, sizeof f);
        return f;
    }
    const unsigned char* At(uint64_t at) const { return m_base + m_record + at; }
    // Bytes from record + at to the end of the image.
    size_t Left(uint64_t at) const { return m_record + at <= m_size ? (size_t)(m_size - m_record - at) : 0; }
    bool Failed() const { return m_what != nullptr; }
    void Report() const { Wad_ReportCorrupt("SPRT", (uint32_t)m_failAt, m_what); }

private:
    const unsigned char* m_base;
    uint32_t m_size;
    uint64_t m_record;
    const char* m_what = nullptr;
    uint64_t m_failAt = 0;
};

// The entry pointers of n offsets at record + at (0 gives a null entry).
// Null (and the reader failed) when an offset does not address a whole,
// aligned entry; null without failure for n = 0.
OvTPageEntry** ReadEntries(RecordReader& r, const unsigned char* base, uint32_t imageSize, uint64_t at,
                           int n) {
    if (n < 0) {
        r.Fail(at, "negative texture-page entry count");
        return nullptr;
    }
    if (!r.Need(at, 4ull * (uint64_t)n, "texture-page entry list runs past the end of the file"))
        return nullptr;
    if (n == 0) return nullptr;
    auto** entries = static_cast<OvTPageEntry**>(
        MemoryManager::Alloc((size_t)n * sizeof(OvTPageEntry*), __FILE__, __LINE__, true));
    for (int i = 0; i < n; ++i) {
        const uint32_t offset = r.U32(at + 4ull * (uint64_t)i);
        if (offset == 0) continue;
        // Entries are used in place as 16-bit fields.
        if (!Wad_InRange(imageSize, offset, sizeof(OvTPageEntry)) || offset % 2 != 0) {
            r.Fail(at + 4ull * (uint64_t)i, "texture-page entry offset outside the file");
            MemoryManager::Free(entries);
            return nullptr;
        }
        entries[i] = reinterpret_cast<OvTPageEntry*>(const_cast<unsigned char*>(base + offset));
    }
    return entries;
}

// Bytes of one collision mask of a width x height frame.
uint64_t MaskBytes(int width, int height) {
    if (height <= 0) return 0;
    return (uint64_t)MaskBytesPerRow(width) * (uint64_t)height;
}

// "Spine Error Detected" for a skeleton that did not load, framed by two
// lines of 77 '!' above and below.
void ReportSkeletonError(const char* name) {
    size_t capacity = 0;
    char* buffer = g_GraphicsServices.skeletonLastError(&capacity);
    char message[1024];
    snprintf(message, sizeof message, "Spine Error Detected: %s - %s\n", name != nullptr ? name : "",
             buffer != nullptr ? buffer : "");
    if (buffer != nullptr && capacity > 0) snprintf(buffer, capacity, "%s", message);
    char bar[79];
    memset(bar, '!', 77);
    bar[77] = '\n';
    bar[78] = '\0';
    dbg_csol.Output("%s", bar);
    dbg_csol.Output("%s", bar);
    dbg_csol.Output("%s", message);
    dbg_csol.Output("%s", bar);
    dbg_csol.Output("%s", bar);
}

// Skeleton data after the kind word: the skeleton of a version 0 to 3
// record, checked to lie inside the image.
void ReadSkeleton(CSprite* sprite, RecordReader& r, uint64_t at) {
    if (!r.Need(at, 16, "skeleton header runs past the end of the file")) return;
    const uint32_t version = r.U32(at);
    const int32_t jsonLength = r.S32(at + 8), atlasLength = r.S32(at + 12);
    sprite->i_numFrames = INT32_MAX;
    if (version > 3) {
        // Later skeleton versions are not known to this runtime.
        dbg_csol.Output("Sprite %s: skeleton version %u is not supported; no skeleton built\n",
                        sprite->i_pName != nullptr ? sprite->i_pName : "", version);
        return;
    }
    if (jsonLength < 0 || atlasLength < 0) {
        r.Fail(at + 8, "negative skeleton text length");
        return;
    }
    const uint64_t texts = (uint64_t)jsonLength + (uint64_t)atlasLength;
    if (version <= 1) {
        if (!r.Need(at + 16, 12, "skeleton header runs past the end of the file")) return;
        const int32_t textureBytes = r.S32(at + 16), width = r.S32(at + 20), height = r.S32(at + 24);
        if (textureBytes < 0) {
            r.Fail(at + 16, "negative skeleton texture size");
            return;
        }
        if (!r.Need(at + 28, texts + (uint64_t)textureBytes, "skeleton data runs past the end of the file"))
            return;
        sprite->i_pSkeleton = g_GraphicsServices.skeletonFromData(r.At(at + 28), r.Left(at + 28), jsonLength,
                                                                  atlasLength, textureBytes, width, height);
    } else {
        if (!r.Need(at + 16, 4, "skeleton header runs past the end of the file")) return;
        const int32_t count = r.S32(at + 16);
        if (count < 0) {
            r.Fail(at + 16, "negative skeleton texture count");
            return;
        }
        uint64_t cursor = at + 20 + texts;
        for (int32_t i = 0; i < count; ++i) {
            if (!r.Need(cursor, 12, "skeleton texture runs past the end of the file")) return;
            const int32_t bytes = r.S32(cursor + 8);
            if (bytes < 0) {
                r.Fail(cursor + 8, "negative skeleton texture size");
                return;
            }
            cursor += 12 + (uint64_t)bytes;
        }
        if (!r.Need(at + 20, cursor - (at + 20), "skeleton data runs past the end of the file")) return;
        sprite->i_pSkeleton = g_GraphicsServices.skeletonFromDataTextures(r.At(at + 20), r.Left(at + 20),
                                                                          jsonLength, atlasLength, count);
    }
    if (!g_GraphicsServices.skeletonHasData(sprite->i_pSkeleton)) ReportSkeletonError(sprite->i_pName);
}

// The entry list and masks of a bitmap record: count n at at - 4 already
// read; the list at at. Sets the entries, the masks and the radius.
void ReadBitmapFrames(CSprite* sprite, RecordReader& r, const unsigned char* base, uint32_t imageSize,
                      uint64_t at, int n) {
    if (n < 0) {
        r.Fail(at, "negative frame count");
        return;
    }
    sprite->i_numFrames = n;
    sprite->i_ppTPE = ReadEntries(r, base, imageSize, at, n);
    if (r.Failed()) return;
    const uint64_t masksAt = at + 4ull * (uint64_t)n;
    if (!r.Need(masksAt, 4, "mask count runs past the end of the file")) return;
    const int32_t m = r.S32(masksAt);
    if (m < 0) {
        r.Fail(masksAt, "negative mask count");
        return;
    }
    if (!r.Need(masksAt + 4, (uint64_t)m * MaskBytes(sprite->i_width, sprite->i_height),
                "masks run past the end of the file"))
        return;
    sprite->i_numMasks = m;
    if (m >= 1) {
        sprite->i_pMaskData = r.At(masksAt + 4);
        sprite->i_sepMasks = m == n;
    } else {
        sprite->i_pMaskData = nullptr;
    }
    sprite->i_radius =
        Sprite_BoundingRadius(sprite->i_width, sprite->i_height, sprite->i_xOrigin, sprite->i_yOrigin);
}

// The sequence and nine-slice blocks of an extended record (g_isTarsel).
void ReadAttachments(CSprite* sprite, RecordReader& r, const unsigned char* base, uint32_t imageSize,
                     uint32_t sequenceOffset, uint32_t nineSliceOffset) {
    if (sequenceOffset != 0) {
        if (!Wad_InRange(imageSize, sequenceOffset, 4)) {
            r.Fail(76, "sequence offset outside the file");
            return;
        }
        const uint64_t record = (uint64_t)sequenceOffset + 4;
        float xOrigin = 0.0f, yOrigin = 0.0f;
        CSequence* sequence = g_GraphicsServices.spriteSequenceLoad(base + record, imageSize - record, base,
                                                                    imageSize, &xOrigin, &yOrigin);
        if (sequence != nullptr) {
            // Truncated toward zero; the radius stays as computed.
            sprite->i_xOrigin = (int)xOrigin;
            sprite->i_yOrigin = (int)yOrigin;
            sprite->i_pSequence = sequence;
        }
    }
    if (nineSliceOffset != 0) {
        if (!Wad_InRange(imageSize, nineSliceOffset, 40)) {
            r.Fail(80, "nine-slice block outside the file");
            return;
        }
        const unsigned char* block = base + nineSliceOffset;
        auto* data = new CNineSliceData();
        data->left = (int32_t)Wad_ReadU32(block);
        data->top = (int32_t)Wad_ReadU32(block + 4);
        data->right = (int32_t)Wad_ReadU32(block + 8);
        data->bottom = (int32_t)Wad_ReadU32(block + 12);
        data->enabled = Wad_ReadU32(block + 16) != 0;
        for (int i = 0; i < 5; ++i)
            data->tilemode[i] = (int32_t)Wad_ReadU32(block + 20 + 4 * i);
        data->cache.dirty = true;
        sprite->Set_NineSliceData(data);
    }
}

} // namespace

bool CSprite::LoadFromChunk(const unsigned char* record, const unsigned char* base, uint32_t imageSize) {
    // The table's name stays: the loader's messages name the sprite.
    char* name = i_pName;
    Clear();
    i_pName = name;
    RecordReader r(base, imageSize, (uint32_t)(record - base));
    if (!r.Need(0, 60, "sprite record runs past the end of the file")) {
        r.Report();
        return false;
    }
    i_width = r.S32(4);
    i_height = r.S32(8);
    i_bbox = {(float)r.S32(12), (float)r.S32(24), (float)r.S32(16), (float)r.S32(20)};
    i_transparent = r.S32(28) != 0;
    i_smooth = r.S32(32) != 0;
    i_preload = r.S32(36) != 0;
    i_bboxMode = r.S32(40);
    i_precise = r.S32(44) == 1;
    i_rotatedRect = r.S32(44) == 2;
    i_xOrigin = r.S32(48);
    i_yOrigin = r.S32(52);
    const int32_t count = r.S32(56);
    uint32_t sequenceOffset = 0, nineSliceOffset = 0;
    if (count >= 0) {
        i_kind = SPRITE_KIND_BITMAP;
        if (count == 0 && g_isTarsel) {
            if (r.Need(60, 4, "frame count runs past the end of the file"))
                ReadBitmapFrames(this, r, base, imageSize, 64, r.S32(60));
        } else {
            ReadBitmapFrames(this, r, base, imageSize, 60, count);
        }
    } else if (count == -1) {
        if (!r.Need(60, 8, "extended sprite header runs past the end of the file")) {
            r.Report();
            return false;
        }
        const int32_t version = r.S32(60);
        i_kind = r.S32(64);
        uint64_t body = 68;
        if (g_isTarsel) {
            body = version >= 3 ? 84 : version == 2 ? 80 : 76;
            if (r.Need(68, body - 68, "extended sprite header runs past the end of the file")) {
                i_playbackSpeed = r.F32(68);
                i_playbackSpeedType = r.S32(72);
                if (version >= 2) sequenceOffset = r.U32(76);
                if (version >= 3) nineSliceOffset = r.U32(80);
            }
        }
        i_numFrames = 0;
        if (r.Failed()) {
            // reported below
        } else if (i_kind == SPRITE_KIND_BITMAP) {
            if (!g_isTarsel)
                ReadBitmapFrames(this, r, base, imageSize, body, 0);
            else if (r.Need(body, 4, "frame count runs past the end of the file"))
                ReadBitmapFrames(this, r, base, imageSize, body + 4, r.S32(body));
        } else if (i_kind == SPRITE_KIND_VECTOR) {
            i_ppTPE = nullptr;
            uint64_t data = body + 4;
            if (r.Need(body, 4, "vector format runs past the end of the file") && r.S32(body) >= 8 &&
                r.Need(body + 4, 4, "vector entry count runs past the end of the file")) {
                const int32_t entries = r.S32(body + 4);
                i_ppTPE = ReadEntries(r, base, imageSize, body + 8, entries);
                i_numVectorEntries = i_ppTPE != nullptr ? entries : 0;
                data = body + 8 + 4ull * (uint64_t)(entries > 0 ? entries : 0);
            }
            if (!r.Failed()) {
                i_vectorFromData = true;
                BuildSWFData(r.At(data), r.Left(data), i_xOrigin, i_yOrigin);
            }
        } else if (i_kind == SPRITE_KIND_SKELETON) {
            i_ppTPE = nullptr;
            ReadSkeleton(this, r, body);
        }
    } else {
        r.Fail(56, "frame count below -1");
    }
    if (!r.Failed() && g_isTarsel) ReadAttachments(this, r, base, imageSize, sequenceOffset, nineSliceOffset);
    if (r.Failed()) {
        r.Report();
        Clear();
        return false;
    }
    return true;
}

bool Sprite_Load(const unsigned char* body, uint32_t length, const unsigned char* image, uint32_t imageSize) {
    const uint32_t chunkAt = (uint32_t)(body - image);
    if (length < 4) {
        Wad_ReportCorrupt("SPRT", chunkAt, "no sprite count");
        return false;
    }
    const int32_t count = (int32_t)Wad_ReadU32(body);
    if (count < 0 || (uint64_t)count > (length - 4) / 4) {
        Wad_ReportCorrupt("SPRT", chunkAt, "sprite count does not fit in the chunk");
        return false;
    }
    Sprite_ResizeTable(count);
    for (int i = 0; i < count; ++i) {
        const uint32_t offset = Wad_ReadU32(body + 4 + 4 * (size_t)i);
        if (offset == 0) continue;
        const char* name = nullptr;
        if (Wad_InRange(imageSize, offset, 4))
            name = Wad_String(image, imageSize, Wad_ReadU32(image + offset));
        if (name == nullptr) {
            Wad_ReportCorrupt("SPRT", offset, "sprite name outside the file");
            return false;
        }
        auto* sprite = new CSprite();
        // The name is the table's; the loader's messages need it early.
        char* copy = OvStrDup(name);
        sprite->i_pName = copy;
        if (!sprite->LoadFromChunk(image + offset, image, imageSize)) {
            delete sprite;
            MemoryManager::Free(copy);
            return false;
        }
        Sprite_SetSlot(i, sprite, copy);
    }
    return true;
}
