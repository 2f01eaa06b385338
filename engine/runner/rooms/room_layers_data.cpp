// Room layers from data: building a data room's layers from its layer records,
// copying them into running rooms, and the runtime data of the elements that
// stand for live things (instances, legacy tile slabs, sequence instances).
#include "engine/runner/rooms/room_layers_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/support/console.h"
#include "engine/runner/load/game_data.h"
#include "engine/runner/load/header_chunk.h"
#include "engine/runner/layers/layer_manager.h"
#include "engine/runner/rooms/room.h"
#include "engine/script/value/conversions.h"
#include "engine/script/gc/gc_collector.h"
#include "engine/script/instance/instance.h"
#include "engine/script/object/method_call.h"
#include "engine/script/object/object_base.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/runner/rooms/runner_data_services.h"

namespace {

// Record sizes and positions of the layer format (see the header).
constexpr uint32_t kLayerHead = 0x30;
constexpr uint32_t kParamRecord = 12;
constexpr uint32_t kBackgroundData = 40;
constexpr uint32_t kAssetRecord = 44;
constexpr uint32_t kTileRecord = 48;

enum : int32_t {
    kLayerTypeBackground = 1,
    kLayerTypeInstances = 2,
    kLayerTypeAssets = 3,
    kLayerTypeTilemap = 4,
    kLayerTypeEffect = 6,
};

// --- checking ------------------------------------------------------------------------------------
// Every read of the builder below is covered by one of these checks, so the
// builder itself reads without testing.
struct LayerChecker {
    const unsigned char* image;
    uint32_t size;
    const char* what = nullptr;
    uint32_t where = 0;

    bool Fail(const char* why, uint32_t at) {
        what = why;
        where = at;
        return false;
    }
    bool Range(uint64_t at, uint64_t bytes, const char* why, uint32_t report) {
        return Wad_InRange(size, at, bytes) || Fail(why, report);
    }
    uint32_t U32(uint32_t at) const { return Wad_ReadU32(image + at); }
    // A text offset: 0, or a NUL-terminated text inside the image.
    bool Text(uint32_t at, const char* why) {
        uint32_t off = U32(at);
        return off == 0 || Wad_String(image, size, off) != nullptr || Fail(why, at);
    }
    // A list: u32 count and count offsets, each to a record of recordSize.
    bool List(uint32_t at, uint32_t from, uint32_t recordSize, bool named, const char* why) {
        if (!Range(at, 4, why, from)) return false;
        uint32_t n = U32(at);
        if (!Range((uint64_t)at + 4, (uint64_t)n * 4, why, at)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t entry = at + 4 + 4 * i;
            const uint32_t rec = U32(entry);
            // Every entry names a record: the builder reads one for each.
            if (rec == 0) return Fail("missing asset record", entry);
            if (!Range(rec, recordSize, "asset record outside the file", entry)) return false;
            if (named && !Text(rec, "asset name outside the file")) return false;
        }
        return true;
    }
    bool Layer(uint32_t at) {
        if (!Range(at, kLayerHead, "layer record outside the file", at)) return false;
        if (!Text(at + 0x00, "layer name outside the file")) return false;
        if (!Text(at + 0x28, "effect type name outside the file")) return false;
        uint32_t n = U32(at + 0x2C);
        uint64_t data = (uint64_t)at + kLayerHead + (uint64_t)n * kParamRecord;
        if (!Range((uint64_t)at + kLayerHead, (uint64_t)n * kParamRecord,
                   "effect parameters outside the file", at + 0x2C))
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t rec = at + kLayerHead + i * kParamRecord;
            if (!Text(rec + 4, "effect parameter name outside the file")) return false;
            if (!Text(rec + 8, "effect parameter value outside the file")) return false;
        }
        const uint32_t d = (uint32_t)data; // in range: checked above
        switch ((int32_t)U32(at + 0x08)) {
        case kLayerTypeBackground:
            return Range(data, kBackgroundData, "background layer data outside the file", at);
        case kLayerTypeInstances: {
            if (!Range(data, 4, "instance layer data outside the file", at)) return false;
            return Range(data + 4, (uint64_t)U32(d) * 4, "instance ids outside the file", d);
        }
        case kLayerTypeAssets: {
            if (!Range(data, 12, "asset layer data outside the file", at)) return false;
            const uint32_t sizes[3] = {kTileRecord, kAssetRecord, kAssetRecord};
            for (uint32_t k = 0; k < 3; ++k) {
                uint32_t list = U32(d + 4 * k);
                if (list != 0 && !List(list, d + 4 * k, sizes[k], k != 0, "asset list outside the file"))
                    return false;
            }
            return true;
        }
        case kLayerTypeTilemap: {
            if (!Range(data, 12, "tile map layer data outside the file", at)) return false;
            if ((int32_t)U32(d) < 0) return true;
            int32_t w = (int32_t)U32(d + 4), h = (int32_t)U32(d + 8);
            if (w < 0 || h < 0) return Fail("negative tile map size", d + 4);
            if (!Range(data + 12, (uint64_t)w * (uint64_t)h * 4, "tile map cells outside the file", d + 8))
                return false;
            // The cells are read in place as 32-bit words.
            if (((uintptr_t)(image + d + 12) & 3u) != 0) return Fail("misaligned tile map cells", d + 12);
            return true;
        }
        default:
            return true;
        }
    }
};

// --- reading -------------------------------------------------------------------------------------
struct LayerReader {
    const unsigned char* image;
    uint32_t size;

    uint32_t U32(uint32_t at) const { return Wad_ReadU32(image + at); }
    int32_t S32(uint32_t at) const { return (int32_t)U32(at); }
    float F32(uint32_t at) const {
        uint32_t bits = U32(at);
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    // The text at the offset stored at `at`, pointed at in place (null for 0).
    char* Text(uint32_t at) const { return const_cast<char*>(Wad_String(image, size, U32(at))); }
};

void SplitColour(uint32_t colour, uint32_t* blend, float* alpha) {
    *blend = colour & 0xFFFFFF;
    *alpha = (float)(colour >> 24) / 255.0f;
}

bool IsImageFile(const char* text) {
    return strstr(text, ".png") != nullptr || strstr(text, ".jpg") != nullptr;
}

// A parameter record takes part when it has a value that is not an image file.
bool ParamUsed(const LayerReader& r, uint32_t rec) {
    const char* value = r.Text(rec + 8);
    return value != nullptr && !IsImageFile(value);
}

// Grows a parameter's value array by n values of its type (zero-filled).
void GrowParam(CLayerEffectParam* p, int n) {
    const int bytes = CLayerEffectParam::ValueSize(p->m_valueType);
    if (n <= 0 || bytes <= 0) return;
    p->m_pValues = MemoryManager::ReAlloc(p->m_pValues, (size_t)(p->m_count + n) * (size_t)bytes, __FILE__,
                                          __LINE__, false);
    memset(static_cast<char*>(p->m_pValues) + (size_t)p->m_count * (size_t)bytes, 0,
           (size_t)n * (size_t)bytes);
    p->m_count += n;
}

// Parameters are runs of consecutive used records sharing a name offset. The
// count is taken over the same runs as the build, so every run has its slot
// even when a name comes back later or an earlier skipped record shares it.
CLayerEffectInfo* ReadEffectInfo(const LayerReader& r, uint32_t at) {
    auto* info = new CLayerEffectInfo();
    info->m_pType = OvStrDup(r.Text(at + 0x28));
    info->m_affectsSingleLayer = true;
    const uint32_t n = r.U32(at + 0x2C);
    int runs = 0;
    uint32_t lastName = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t rec = at + kLayerHead + i * kParamRecord;
        if (!ParamUsed(r, rec)) continue;
        if (runs == 0 || r.U32(rec + 4) != lastName) ++runs;
        lastName = r.U32(rec + 4);
    }
    info->AllocParams(runs);
    CLayerEffectParam* param = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t rec = at + kLayerHead + i * kParamRecord;
        if (!ParamUsed(r, rec)) continue;
        const int fileType = r.S32(rec);
        int bytesPerValue = 0, perRecord = 0;
        const int stored = ConvertFileEffectParamType(fileType, &bytesPerValue, &perRecord);
        if (param == nullptr || r.U32(rec + 4) != lastName) {
            param = param == nullptr ? info->m_pParams : param + 1;
            param->m_pName = OvStrDup(r.Text(rec + 4));
            param->m_valueType = stored;
        }
        lastName = r.U32(rec + 4);
        const int first = param->m_count;
        // A record of another file type than its run's first adds no values.
        if (stored != param->m_valueType) continue;
        GrowParam(param, perRecord);
        const char* text = r.Text(rec + 8);
        switch (fileType) {
        case 0:
            static_cast<float*>(param->m_pValues)[first] = (float)ConvertStringToDouble(text, false, nullptr);
            break;
        case 1:
            if (text[0] == '#') {
                char buf[16];
                snprintf(buf, sizeof buf, "0x%s", text + 1);
                const uint32_t c = (uint32_t)strtoull(buf, nullptr, 16);
                float* v = static_cast<float*>(param->m_pValues) + first;
                for (int k = 0; k < 4; ++k)
                    v[k] = (float)((c >> (8 * k)) & 0xFF) / 255.0f;
            }
            break;
        case 2:
            static_cast<char**>(param->m_pValues)[first] = OvStrDup(text);
            break;
        default:
            break;
        }
    }
    return info;
}

// Freed with the element by the layer manager (memory manager, no destructor).
CBackFr2* NewBackground() {
    return new (MemoryManager::Alloc(sizeof(CBackFr2), __FILE__, __LINE__, true)) CBackFr2();
}

void AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element) {
    element->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(room, layer, element, false);
}

void ReadBackground(CRoom* room, CLayer* layer, const LayerReader& r, uint32_t d) {
    CLayerBackgroundElement* e = CLayerManager::GetNewBackgroundElement();
    CBackFr2* b = NewBackground();
    b->m_visible = r.U32(d + 0x00) != 0;
    b->m_foreground = r.U32(d + 0x04) != 0;
    b->m_index = r.S32(d + 0x08);
    b->m_htiled = r.U32(d + 0x0C) != 0;
    b->m_vtiled = r.U32(d + 0x10) != 0;
    b->m_stretch = r.U32(d + 0x14) != 0;
    uint32_t blend;
    SplitColour(r.U32(d + 0x18), &blend, &b->m_alpha);
    b->m_blend = (int32_t)blend;
    b->m_imageIndex = r.F32(d + 0x1C);
    b->m_imageSpeed = r.F32(d + 0x20);
    b->m_speedType = r.S32(d + 0x24);
    b->m_xscale = b->m_yscale = 1.0f;
    e->m_pBackground = b;
    e->m_pName = layer->m_pName;
    AddElement(room, layer, e);
}

void ReadAssets(CRoom* room, CLayer* layer, const LayerReader& r, uint32_t d) {
    if (uint32_t list = r.U32(d + 0); list != 0) {
        for (uint32_t i = 0, n = r.U32(list); i < n; ++i) {
            const uint32_t t = r.U32(list + 4 + 4 * i);
            CLayerTileElement* e = CLayerManager::GetNewTileElement();
            e->m_pName = nullptr;
            e->m_visible = true;
            e->m_spare = 0.0f;
            e->m_x = (float)r.S32(t + 0x00);
            e->m_y = (float)r.S32(t + 0x04);
            e->m_spriteIndex = r.S32(t + 0x08);
            e->m_left = r.S32(t + 0x0C);
            e->m_top = r.S32(t + 0x10);
            e->m_width = r.S32(t + 0x14);
            e->m_height = r.S32(t + 0x18);
            e->m_xscale = r.F32(t + 0x24);
            e->m_yscale = r.F32(t + 0x28);
            SplitColour(r.U32(t + 0x2C), &e->m_blend, &e->m_alpha);
            AddElement(room, layer, e);
        }
    }
    if (uint32_t list = r.U32(d + 4); list != 0) {
        for (uint32_t i = 0, n = r.U32(list); i < n; ++i) {
            const uint32_t s = r.U32(list + 4 + 4 * i);
            CLayerSpriteElement* e = CLayerManager::GetNewSpriteElement();
            e->m_pName = r.Text(s + 0x00);
            e->m_spriteIndex = r.S32(s + 0x04);
            e->m_x = (float)r.S32(s + 0x08);
            e->m_y = (float)r.S32(s + 0x0C);
            e->m_xscale = r.F32(s + 0x10);
            e->m_yscale = r.F32(s + 0x14);
            SplitColour(r.U32(s + 0x18), &e->m_blend, &e->m_alpha);
            e->m_imageSpeed = r.F32(s + 0x1C);
            e->m_speedType = r.S32(s + 0x20);
            e->m_imageIndex = e->m_sequencePos = r.F32(s + 0x24);
            e->m_angle = r.F32(s + 0x28);
            AddElement(room, layer, e);
        }
    }
    if (uint32_t list = r.U32(d + 8); list != 0) {
        for (uint32_t i = 0, n = r.U32(list); i < n; ++i) {
            const uint32_t s = r.U32(list + 4 + 4 * i);
            CLayerSequenceElement* e = CLayerManager::GetNewSequenceElement();
            e->m_pName = r.Text(s + 0x00);
            e->m_sequenceIndex = r.S32(s + 0x04);
            e->m_x = (float)r.S32(s + 0x08);
            e->m_y = (float)r.S32(s + 0x0C);
            e->m_xscale = r.F32(s + 0x10);
            e->m_yscale = r.F32(s + 0x14);
            SplitColour(r.U32(s + 0x18), &e->m_blend, &e->m_alpha);
            e->m_speedScale = r.F32(s + 0x1C);
            e->m_speedType = r.S32(s + 0x20);
            e->m_headPosition = r.F32(s + 0x24);
            e->m_angle = r.F32(s + 0x28);
            AddElement(room, layer, e);
        }
    }
}

void ReadLayer(CRoom* room, const LayerReader& r, uint32_t at) {
    CLayer* layer = CLayerManager::GetNewLayer();
    layer->m_pName = r.Text(at + 0x00);
    layer->m_id = r.S32(at + 0x04);
    const int32_t type = r.S32(at + 0x08);
    layer->m_depth = r.S32(at + 0x0C);
    layer->m_xoffset = r.F32(at + 0x10);
    layer->m_yoffset = r.F32(at + 0x14);
    layer->m_hspeed = r.F32(at + 0x18);
    layer->m_vspeed = r.F32(at + 0x1C);
    layer->m_visible = r.U32(at + 0x20) != 0;
    layer->m_effectEnabled = layer->m_effectEnabledNext = r.U32(at + 0x24) != 0;
    if (r.U32(at + 0x28) != 0) layer->m_pEffectInfo = ReadEffectInfo(r, at);

    const uint32_t d = at + kLayerHead + r.U32(at + 0x2C) * kParamRecord;
    switch (type) {
    case kLayerTypeBackground:
        ReadBackground(room, layer, r, d);
        break;
    case kLayerTypeInstances:
        for (uint32_t i = 0, n = r.U32(d); i < n; ++i) {
            CLayerInstanceElement* e = CLayerManager::GetNewInstanceElement();
            e->m_instanceID = r.S32(d + 4 + 4 * i);
            AddElement(room, layer, e);
        }
        break;
    case kLayerTypeAssets:
        ReadAssets(room, layer, r, d);
        break;
    case kLayerTypeTilemap:
        if (r.S32(d) >= 0) {
            CLayerTilemapElement* e = CLayerManager::GetNewTilemapElement();
            e->m_tilesetIndex = r.S32(d);
            e->m_width = r.S32(d + 4);
            e->m_height = r.S32(d + 8);
            e->m_pTiles = reinterpret_cast<uint32_t*>(const_cast<unsigned char*>(r.image + d + 12));
            e->m_pName = layer->m_pName;
            AddElement(room, layer, e);
        }
        break;
    case kLayerTypeEffect:
        if (layer->m_pEffectInfo != nullptr) layer->m_pEffectInfo->m_affectsSingleLayer = false;
        break;
    default:
        break;
    }
    CLayerManager::InsertLayerIntoActiveList(room, layer);
    if (layer->m_id > CLayerManager::m_LayerIDWatermark) CLayerManager::m_LayerIDWatermark = layer->m_id;
}

// --- maps ----------------------------------------------------------------------------------------
// Calls the map's release hook for every used entry, then frees its slots and
// gives it fresh empty slots of the same size, so the room's layer operations
// stay safe after a clean.
template <typename Map> void RenewMapStorage(Map& map) {
    if (map.m_elements != nullptr && map.m_deleter != nullptr) {
        for (int i = 0; i < map.m_curSize; ++i)
            if (map.m_elements[i].hash != 0) map.m_deleter(&map.m_elements[i].k, &map.m_elements[i].v);
    }
    MemoryManager::Free(map.m_elements);
    map.m_elements = nullptr;
    map.Init();
}

// --- legacy tile data ------------------------------------------------------------------------------
// m_pTileData of a legacy tile-set element: {s32 count; pad; count pointers
// to 48-byte tile records}. The pointers start at pointer alignment.
constexpr size_t kTileDataHead = sizeof(void*);

int32_t TileDataCount(const void* data) {
    int32_t n;
    memcpy(&n, data, 4);
    return n;
}
const unsigned char* TileDataRecord(const void* data, int i) {
    const unsigned char* const* ptrs =
        reinterpret_cast<const unsigned char* const*>(static_cast<const char*>(data) + kTileDataHead);
    return ptrs[i];
}

RTile TileFromRecord(const unsigned char* rec) {
    LayerReader r{rec, kTileRecord};
    RTile t;
    t.x = (float)r.S32(0x00);
    t.y = (float)r.S32(0x04);
    t.index = r.S32(0x08);
    t.left = r.S32(0x0C);
    t.top = r.S32(0x10);
    t.width = r.S32(0x14);
    t.height = r.S32(0x18);
    t.depth = (float)r.S32(0x1C);
    t.id = r.S32(0x20);
    t.xscale = r.F32(0x24);
    t.yscale = r.F32(0x28);
    SplitColour(r.U32(0x2C), &t.blend, &t.alpha);
    t.visible = true;
    return t;
}

// One block holding the count, the pointers and copies of the records.
void* CopyTileData(const void* src) {
    const int32_t n = TileDataCount(src) > 0 ? TileDataCount(src) : 0;
    const size_t bytes = kTileDataHead + (size_t)n * (sizeof(void*) + kTileRecord);
    auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    memcpy(block, &n, 4);
    auto** ptrs = reinterpret_cast<unsigned char**>(block + kTileDataHead);
    unsigned char* recs = block + kTileDataHead + (size_t)n * sizeof(void*);
    for (int32_t i = 0; i < n; ++i) {
        ptrs[i] = recs + (size_t)i * kTileRecord;
        memcpy(ptrs[i], TileDataRecord(src, i), kTileRecord);
    }
    return block;
}

// --- runtime data per kind -----------------------------------------------------------------------------
void BuildInstanceElementRuntimeData(CRoom* room, CLayer* layer, CLayerInstanceElement* e) {
    if (e->m_instanceID < 0) return;
    CInstance* inst = Instance_Find(e->m_instanceID);
    if (inst == nullptr) return;
    if ((inst->m_Instflags & INSTFLAG_ON_LAYER) != 0 && inst->m_nLayerID != -1) {
        // The instance was put on a layer before its record's element was
        // built: that placement gives way to the one the room data asks for.
        if (CLayer* old = CLayerManager::GetLayerFromID(room, inst->m_nLayerID)) {
            for (CLayerElementBase* el = old->m_elements.m_pFirst; el != nullptr; el = el->m_pNext) {
                if (el != e && el->m_type == eLayerElementType_Instance &&
                    static_cast<CLayerInstanceElement*>(el)->m_pInstance == inst) {
                    CLayerManager::RemoveElement(room, old, el, false);
                    break;
                }
            }
        }
    }
    e->m_pInstance = inst;
    inst->m_nLayerID = layer->m_id;
    inst->m_Instflags |= INSTFLAG_ON_LAYER;
    room->m_instanceElementMap.Insert(inst->i_id, e);
    e->m_runtimeDataBuilt = true;
}

void BuildOldTilemapElementRuntimeData(CLayerOldTilemapElement* e) {
    const int32_t n = e->m_pTileData != nullptr ? TileDataCount(e->m_pTileData) : 0;
    e->m_tileCount = n > 0 ? n : 0;
    CLayerManager::GetTilesFromPool(e->m_tileCount, &e->m_slabs);
    CTileSlab* slab = e->m_slabs.m_pFirst;
    for (int32_t i = 0; i < e->m_tileCount && slab != nullptr; ++i) {
        slab->m_tiles[i % TILE_SLAB_SIZE] = TileFromRecord(TileDataRecord(e->m_pTileData, i));
        ++slab->m_count;
        if (i % TILE_SLAB_SIZE == TILE_SLAB_SIZE - 1) slab = slab->m_pNext;
    }
    e->m_runtimeDataBuilt = true;
}

void BuildSequenceElementRuntimeData(CRoom* room, CLayerSequenceElement* e) {
    const int id =
        g_RunnerDataServices.createSequenceInstance(e->m_sequenceIndex, e->m_headPosition, e->m_speedScale);
    if (id < 0) {
        dbg_csol.Output("Couldn't create new sequence instance for layer element\n");
        return;
    }
    room->AddSeqInstance(e->m_id);
    e->m_instanceID = id;
    e->m_runtimeDataBuilt = true;
}

void CleanRuntimeData(CRoom* room, CLayerElementBase* element, CInstance* likely) {
    switch (element->m_type) {
    case eLayerElementType_Sequence: {
        auto* e = static_cast<CLayerSequenceElement*>(element);
        if (room != nullptr) room->RemoveSeqInstance(e->m_id);
        g_RunnerDataServices.freeSequenceInstance(e->m_instanceID);
        break;
    }
    case eLayerElementType_OldTilemap:
        CLayerManager::FreeTilesToPool(&static_cast<CLayerOldTilemapElement*>(element)->m_slabs);
        break;
    case eLayerElementType_Instance: {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        if (e->m_instanceID >= 0 && CInstance::ms_ID2Instance != nullptr) {
            if (CInstance* inst = CInstance::ms_ID2Instance->Find(e->m_instanceID, likely)) {
                inst->m_Instflags &= ~INSTFLAG_ON_LAYER;
                inst->m_nLayerID = -1;
            }
        }
        e->m_pInstance = nullptr;
        break;
    }
    default:
        break;
    }
}

void ReleaseScriptInstance() {
    if (CLayerManager::m_pScriptInstance == nullptr) return;
    if (!g_fGarbageCollection) delete CLayerManager::m_pScriptInstance;
    CLayerManager::m_pScriptInstance = nullptr;
}

CLayerElementBase* CopyElement(CLayerElementBase* src) {
    switch (src->m_type) {
    case eLayerElementType_Background: {
        auto* s = static_cast<CLayerBackgroundElement*>(src);
        if (s->m_pBackground == nullptr) return nullptr;
        CLayerBackgroundElement* d = CLayerManager::GetNewBackgroundElement();
        d->m_pBackground = NewBackground();
        *d->m_pBackground = *s->m_pBackground;
        return d;
    }
    case eLayerElementType_Instance: {
        CLayerInstanceElement* d = CLayerManager::GetNewInstanceElement();
        d->m_instanceID = static_cast<CLayerInstanceElement*>(src)->m_instanceID;
        return d;
    }
    case eLayerElementType_OldTilemap: {
        auto* s = static_cast<CLayerOldTilemapElement*>(src);
        if (s->m_pTileData == nullptr && s->m_slabs.Empty()) return nullptr;
        CLayerOldTilemapElement* d = CLayerManager::GetNewOldTilemapElement();
        if (s->m_pTileData != nullptr) d->m_pTileData = CopyTileData(s->m_pTileData);
        d->m_tileCount = s->m_tileCount;
        for (CTileSlab* from = s->m_slabs.m_pFirst; from != nullptr; from = from->m_pNext) {
            LinkedList<CTileSlab> one;
            CLayerManager::GetTilesFromPool(1, &one);
            CTileSlab* to = one.RemoveFirst();
            memcpy(to->m_tiles, from->m_tiles, sizeof to->m_tiles);
            to->m_count = from->m_count;
            d->m_slabs.InsertLast(to);
        }
        if (!d->m_slabs.Empty()) d->m_runtimeDataBuilt = true;
        return d;
    }
    case eLayerElementType_Sprite: {
        auto* s = static_cast<CLayerSpriteElement*>(src);
        CLayerSpriteElement* d = CLayerManager::GetNewSpriteElement();
        d->m_spriteIndex = s->m_spriteIndex;
        d->m_imageIndex = s->m_imageIndex;
        d->m_imageSpeed = s->m_imageSpeed;
        d->m_speedType = s->m_speedType;
        d->m_xscale = s->m_xscale;
        d->m_yscale = s->m_yscale;
        d->m_angle = s->m_angle;
        d->m_blend = s->m_blend;
        d->m_alpha = s->m_alpha;
        d->m_x = s->m_x;
        d->m_y = s->m_y;
        d->m_sequencePos = s->m_imageIndex;
        return d;
    }
    case eLayerElementType_Tilemap: {
        auto* s = static_cast<CLayerTilemapElement*>(src);
        CLayerTilemapElement* d = CLayerManager::GetNewTilemapElement();
        d->m_tilesetIndex = s->m_tilesetIndex;
        d->m_x = s->m_x;
        d->m_y = s->m_y;
        d->m_width = s->m_width;
        d->m_height = s->m_height;
        d->m_frame = s->m_frame;
        const size_t cells = s->m_width > 0 && s->m_height > 0 ? (size_t)s->m_width * (size_t)s->m_height : 0;
        if (cells > 0 && s->m_pTiles != nullptr) {
            d->m_pTiles = static_cast<uint32_t*>(MemoryManager::Alloc(cells * 4, __FILE__, __LINE__, false));
            memcpy(d->m_pTiles, s->m_pTiles, cells * 4);
        }
        return d;
    }
    case eLayerElementType_ParticleSystem: {
        CLayerParticleElement* d = CLayerManager::GetNewParticleElement();
        d->m_systemID = static_cast<CLayerParticleElement*>(src)->m_systemID;
        return d;
    }
    case eLayerElementType_Tile: {
        auto* s = static_cast<CLayerTileElement*>(src);
        CLayerTileElement* d = CLayerManager::GetNewTileElement();
        d->m_spriteIndex = s->m_spriteIndex;
        d->m_x = s->m_x;
        d->m_y = s->m_y;
        d->m_width = s->m_width;
        d->m_height = s->m_height;
        d->m_left = s->m_left;
        d->m_top = s->m_top;
        d->m_xscale = s->m_xscale;
        d->m_yscale = s->m_yscale;
        d->m_spare = s->m_spare;
        d->m_blend = s->m_blend;
        d->m_alpha = s->m_alpha;
        d->m_visible = s->m_visible;
        return d;
    }
    case eLayerElementType_Sequence: {
        auto* s = static_cast<CLayerSequenceElement*>(src);
        CLayerSequenceElement* d = CLayerManager::GetNewSequenceElement();
        d->m_sequenceIndex = s->m_sequenceIndex;
        d->m_instanceID = s->m_instanceID;
        d->m_speedScale = s->m_speedScale;
        d->m_speedType = s->m_speedType;
        d->m_xscale = s->m_xscale;
        d->m_yscale = s->m_yscale;
        d->m_angle = s->m_angle;
        d->m_blend = s->m_blend;
        d->m_alpha = s->m_alpha;
        d->m_x = s->m_x;
        d->m_y = s->m_y;
        d->m_headPosition = s->m_headPosition;
        return d;
    }
    default:
        return nullptr;
    }
}

} // namespace

// --- public operations ---------------------------------------------------------------------------------
int ConvertFileEffectParamType(int fileType, int* bytesPerValue, int* valuesPerRecord) {
    int stored = 0, bytes = 0, per = 0;
    switch (fileType) {
    case 0:
        stored = eFXParam_Float, bytes = 4, per = 1;
        break;
    case 1:
        stored = eFXParam_Float, bytes = 4, per = 4;
        break;
    case 2:
        stored = eFXParam_Sampler, bytes = (int)sizeof(char*), per = 1;
        break;
    default:
        break;
    }
    if (bytesPerValue != nullptr && valuesPerRecord != nullptr) {
        *bytesPerValue = bytes;
        *valuesPerRecord = per;
    }
    return stored;
}

bool RoomLayers_Check(const unsigned char* image, uint32_t imageSize, uint32_t listOffset, const char** what,
                      uint32_t* where) {
    LayerChecker c{image, imageSize};
    bool ok = c.Range(listOffset, 4, "layer list outside the file", listOffset);
    if (ok) {
        const uint32_t n = c.U32(listOffset);
        ok = c.Range((uint64_t)listOffset + 4, (uint64_t)n * 4, "layer list outside the file", listOffset);
        for (uint32_t i = 0; ok && i < n; ++i) {
            const uint32_t at = c.U32(listOffset + 4 + 4 * i);
            const uint32_t entry = listOffset + 4 + 4 * i;
            ok = at != 0 ? c.Range(at, kLayerHead, "layer record outside the file", entry) && c.Layer(at)
                         : c.Fail("missing layer record", entry);
        }
    }
    if (!ok) {
        if (what != nullptr) *what = c.what;
        if (where != nullptr) *where = c.where;
    }
    return ok;
}

void CLayerManager::BuildRoomLayers(CRoom* room, OvRoomLayers* layers) {
    if (room == nullptr || layers == nullptr) return;
    // The list offset need not be 4-aligned: every word is read byte by byte.
    const auto* p = reinterpret_cast<const unsigned char*>(layers);
    if ((int32_t)Wad_ReadU32(p) <= 0) return;
    // Offsets inside the records are file offsets, so the list must lie in the
    // loaded file; the whole list is checked before anything is built.
    if (g_pWADBaseAddress == nullptr || p < g_pWADBaseAddress || p >= g_pWADEndAddress) {
        Wad_ReportCorrupt("ROOM", 0, "layer list outside the file");
        return;
    }
    const uint32_t size = (uint32_t)(g_pWADEndAddress - g_pWADBaseAddress);
    const uint32_t list = (uint32_t)(p - g_pWADBaseAddress);
    const char* what = nullptr;
    uint32_t where = 0;
    if (!RoomLayers_Check(g_pWADBaseAddress, size, list, &what, &where)) {
        Wad_ReportCorrupt("ROOM", where, what);
        return;
    }
    if (!m_bInitialised) Init();
    LayerReader r{g_pWADBaseAddress, size};
    for (uint32_t i = 0, n = r.U32(list); i < n; ++i)
        ReadLayer(room, r, r.U32(list + 4 + 4 * i));
}

void CLayerManager::BuildRoomLayerRuntimeData(CRoom* room) {
    if (!g_isTarsel || room == nullptr) return;
    for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr;) {
            // Building an instance element can remove another element of this
            // layer (the instance's earlier placement), so step first.
            CLayerElementBase* next = e->m_pNext;
            if (!e->m_runtimeDataBuilt) BuildElementRuntimeData(room, layer, e);
            e = next;
        }
    if (CInstance::ms_ID2Instance != nullptr) {
        CInstanceIDTable* table = CInstance::ms_ID2Instance;
        for (int b = 0; b <= table->m_HashingMask; ++b)
            for (auto* node = table->m_pHashingTable[b].m_pFirst; node != nullptr; node = node->m_pNext) {
                CInstance* inst = node->m_pObj;
                if (inst != nullptr && (inst->m_Instflags & INSTFLAG_ON_LAYER) == 0) AddInstance(room, inst);
            }
    }
    for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        SortDeactivatedInstances(layer);
}

void CLayerManager::BuildElementRuntimeData(CRoom* room, CLayer* layer, CLayerElementBase* element) {
    if (room == nullptr || layer == nullptr || element == nullptr || element->m_runtimeDataBuilt) return;
    switch (element->m_type) {
    case eLayerElementType_Instance:
        BuildInstanceElementRuntimeData(room, layer, static_cast<CLayerInstanceElement*>(element));
        break;
    case eLayerElementType_OldTilemap:
        BuildOldTilemapElementRuntimeData(static_cast<CLayerOldTilemapElement*>(element));
        break;
    case eLayerElementType_Sequence:
        BuildSequenceElementRuntimeData(room, static_cast<CLayerSequenceElement*>(element));
        break;
    default:
        element->m_runtimeDataBuilt = true;
        break;
    }
}

void CLayerManager::CleanRoomLayerRuntimeData(CRoom* room) {
    if (room != nullptr) {
        for (CLayer* layer = room->m_layerList.m_pFirst; layer != nullptr; layer = layer->m_pNext)
            for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
                CleanElementRuntimeData(room, e);
    }
    ReleaseScriptInstance();
}

void CLayerManager::CleanElementRuntimeData(CRoom* room, CLayerElementBase* element, CInstance* likely) {
    if (element == nullptr || !element->m_runtimeDataBuilt) return;
    CleanRuntimeData(room, element, likely);
    element->m_runtimeDataBuilt = false;
}

void CLayerManager::DuplicateRoomLayers(CRoom* dest, CRoom* source) {
    if (dest == nullptr || source == nullptr || dest == source) return;
    CleanRoomLayers(dest);
    dest->ClearEffectLayerIDs();
    for (CLayer* src = source->m_layerList.m_pFirst; src != nullptr; src = src->m_pNext) {
        CLayer* layer = GetNewLayer();
        layer->m_id = src->m_id;
        layer->m_depth = src->m_depth;
        layer->m_xoffset = src->m_xoffset;
        layer->m_yoffset = src->m_yoffset;
        layer->m_hspeed = src->m_hspeed;
        layer->m_vspeed = src->m_vspeed;
        layer->m_visible = src->m_visible;
        layer->SetBeginScript(src->m_beginScript);
        layer->SetEndScript(src->m_endScript);
        layer->m_effectEnabled = src->m_effectEnabled;
        layer->m_effectEnabledNext = src->m_effectEnabledNext;
        layer->SetEffect(src->m_effect);
        if ((layer->m_effect.kind & MASK_KIND_RVALUE) == VALUE_OBJECT && layer->m_effect.pObj != nullptr)
            dest->AddEffectLayerID(layer->m_id);
        layer->m_shaderID = src->m_shaderID;
        if (src->m_pEffectInfo != nullptr) layer->m_pEffectInfo = new CLayerEffectInfo(*src->m_pEffectInfo);
        if (LayerScriptIsSet(layer->m_beginScript) || LayerScriptIsSet(layer->m_endScript))
            EnsureScriptInstance();
        layer->m_pName =
            src->m_pName == nullptr || MemoryInWad(src->m_pName) ? src->m_pName : OvStrDup(src->m_pName);
        for (CLayerElementBase* se = src->m_elements.m_pFirst; se != nullptr; se = se->m_pNext) {
            CLayerElementBase* de = CopyElement(se);
            if (de == nullptr) continue;
            de->m_id = se->m_id;
            // Element names point into the data file or at their layer's name.
            de->m_pName = se->m_pName == src->m_pName ? layer->m_pName : se->m_pName;
            AddElementToLayer(dest, layer, de, false);
        }
        LinkLayer(dest, layer, dest->m_layerList.m_pLast);
        dest->m_layerMap.Insert(layer->m_id, layer);
    }
}

void CLayerManager::CleanRoomLayers(CRoom* room) {
    if (room == nullptr) return;
    while (CLayer* layer = room->m_layerList.m_pFirst) {
        while (CLayerElementBase* e = layer->m_elements.m_pFirst)
            RemoveElement(room, layer, e, false);
        UnlinkLayer(room, layer);
        FreeLayer(layer);
    }
    RenewMapStorage(room->m_layerMap);
    RenewMapStorage(room->m_instanceElementMap);
    RenewMapStorage(room->m_elementMap);
    room->m_pLastElement = nullptr;
}
