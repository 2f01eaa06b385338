// The records a room's layers are made of: the intrusive list and the object
// pool they live in, the element head CLayerElementBase with its eight kinds,
// the legacy tile slabs and the layer effect description. The layer itself
// (CLayer) and the operations on all of these are in layer_manager.h.
// Main thread only.
//
// Element kinds, their pools (CLayerManager) and the first batch of each pool:
//   kind  class                      pool                      first batch
//   1     CLayerBackgroundElement    m_BackgroundElementPool    32
//   2     CLayerInstanceElement      m_InstanceElementPool     256
//   3     CLayerOldTilemapElement    m_OldTilemapElementPool    32
//   4     CLayerSpriteElement        m_SpriteElementPool        64
//   5     CLayerTilemapElement       m_TilemapElementPool       32
//   6     CLayerParticleElement      m_ParticleElementPool      32
//   7     CLayerTileElement          m_TileElementPool        1024
//   8     CLayerSequenceElement      m_SequenceElementPool      32
// The default member values below are the values of a fresh pooled object and
// of every object returned to its pool.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "engine/support/memory/memory_manager.h"
#include "engine/support/ov_assert.h"

class CLayer;

// ---------------------------------------------------------------------------
// LinkedList: doubly linked intrusive list of T (T has m_pNext and m_pPrev).
// m_DeleteType says what the destructor does with entries still in it:
// 1 delete, 2 or 3 destroy and free with the memory manager, other: nothing
// (the entries belong to someone else, as a layer's elements belong to pools).
// Removing an entry from an empty list reports "m_Count > 0" through the
// assert hook and leaves the list alone.
template <typename T> struct LinkedList {
    T* m_pFirst = nullptr;
    T* m_pLast = nullptr;
    int m_Count = 0;
    int m_DeleteType = 0;

    LinkedList() = default;
    explicit LinkedList(int deleteType) : m_DeleteType(deleteType) {}
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    ~LinkedList() { DeleteAll(); }

    bool Empty() const { return m_pFirst == nullptr; }

    void InsertFirst(T* e) { InsertBefore(m_pFirst, e); }
    void InsertLast(T* e) { InsertAfter(m_pLast, e); }
    // Links e right after pos; a null pos puts e first.
    void InsertAfter(T* pos, T* e) {
        e->m_pPrev = pos;
        e->m_pNext = pos != nullptr ? pos->m_pNext : m_pFirst;
        Link(e);
    }
    // Links e right before pos; a null pos puts e last.
    void InsertBefore(T* pos, T* e) {
        e->m_pNext = pos;
        e->m_pPrev = pos != nullptr ? pos->m_pPrev : m_pLast;
        Link(e);
    }
    // Unlinks e (which must be in this list) and clears its links.
    void Remove(T* e) {
        OV_ASSERT_NAMED(m_Count > 0, "m_Count > 0", "../Platform/LinkedList", 0);
        if (m_Count <= 0) return;
        if (e->m_pPrev != nullptr)
            e->m_pPrev->m_pNext = e->m_pNext;
        else
            m_pFirst = e->m_pNext;
        if (e->m_pNext != nullptr)
            e->m_pNext->m_pPrev = e->m_pPrev;
        else
            m_pLast = e->m_pPrev;
        e->m_pNext = e->m_pPrev = nullptr;
        --m_Count;
    }
    // Unlinks and returns the first entry, null when empty.
    T* RemoveFirst() {
        T* e = m_pFirst;
        if (e != nullptr) Remove(e);
        return e;
    }
    // Forgets every entry without touching them.
    void Clear() {
        m_pFirst = m_pLast = nullptr;
        m_Count = 0;
    }
    // Frees every entry by the delete type, then forgets them.
    void DeleteAll() {
        if (m_DeleteType == 1 || m_DeleteType == 2 || m_DeleteType == 3) {
            for (T* e = m_pFirst; e != nullptr;) {
                T* next = e->m_pNext;
                if (m_DeleteType == 1) {
                    delete e;
                } else {
                    e->~T();
                    MemoryManager::Free(e);
                }
                e = next;
            }
        }
        Clear();
    }

private:
    void Link(T* e) {
        if (e->m_pPrev != nullptr)
            e->m_pPrev->m_pNext = e;
        else
            m_pFirst = e;
        if (e->m_pNext != nullptr)
            e->m_pNext->m_pPrev = e;
        else
            m_pLast = e;
        ++m_Count;
    }
};

// ---------------------------------------------------------------------------
// ObjectPool: free objects of one class, handed out last returned first.
// When empty it allocates m_growBy fresh objects (each from the memory
// manager), then doubles m_growBy. A pool that was never filled grows by its
// first batch size. Objects are owned by the pool while free and by whoever
// took them otherwise; Take never returns null (allocation failure is the
// memory manager's).
template <typename T> struct ObjectPool {
    // The free list links through the class's own link fields, which for the
    // element kinds are those of CLayerElementBase.
    using Link = std::remove_pointer_t<decltype(T::m_pNext)>;

    LinkedList<Link> m_free;
    int m_growBy = 0;
    int m_firstBatch;

    explicit ObjectPool(int firstBatch) : m_firstBatch(firstBatch) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ~ObjectPool() { FreeAll(); }

    // Fills the pool with its first batch; the first refill then allocates the
    // same number again and each later refill twice the previous one.
    void Init() {
        m_growBy = m_firstBatch;
        Allocate(m_firstBatch);
    }
    T* Take() {
        if (m_free.Empty()) {
            if (m_growBy <= 0) m_growBy = m_firstBatch;
            Allocate(m_growBy);
            m_growBy *= 2;
        }
        return static_cast<T*>(m_free.RemoveFirst());
    }
    // Destroys the object's contents, resets it to the defaults and puts it
    // at the front of the free list.
    void Return(T* obj) {
        obj->~T();
        new (obj) T();
        m_free.InsertFirst(obj);
    }
    // Frees every free object (destroyed as T, memory manager); the batch
    // size starts over.
    void FreeAll() {
        while (Link* e = m_free.RemoveFirst()) {
            T* obj = static_cast<T*>(e);
            obj->~T();
            MemoryManager::Free(obj);
        }
        m_growBy = 0;
    }

private:
    void Allocate(int n) {
        for (int i = 0; i < n; ++i) {
            void* block = MemoryManager::Alloc(sizeof(T), __FILE__, __LINE__, true);
            m_free.InsertFirst(new (block) T());
        }
    }
};

// ---------------------------------------------------------------------------
// Legacy tiles.

// One legacy tile: the tile of a room without layers (CRoom::m_tiles) and of
// a legacy tile-set element's slabs. Fields in their saved order.
struct RTile {
    float x = 0.0f;
    float y = 0.0f;
    int32_t index = 0; // background (sprite) index
    int32_t left = 0;  // region of the background shown
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    float depth = 0.0f;
    int32_t id = 0;
    float xscale = 0.0f;
    float yscale = 0.0f;
    uint32_t blend = 0; // colour in the low 24 bits
    float alpha = 0.0f; // 0..1
    bool visible = false;
};

constexpr int TILE_SLAB_SIZE = 32;

// A slab of 32 legacy tiles; taken from and returned to m_TilePool zeroed.
struct CTileSlab {
    RTile m_tiles[TILE_SLAB_SIZE];
    int32_t m_count = 0; // tiles in use
    CTileSlab* m_pNext = nullptr;
    CTileSlab* m_pPrev = nullptr;
};

// ---------------------------------------------------------------------------
// Element head and kinds.

enum : int32_t {
    eLayerElementType_Undefined = 0,
    eLayerElementType_Background = 1,
    eLayerElementType_Instance = 2,
    eLayerElementType_OldTilemap = 3,
    eLayerElementType_Sprite = 4,
    eLayerElementType_Tilemap = 5,
    eLayerElementType_ParticleSystem = 6,
    eLayerElementType_Tile = 7,
    eLayerElementType_Sequence = 8,
};

class CLayerElementBase {
public:
    int32_t m_type = eLayerElementType_Undefined;
    int32_t m_id = -1;               // unique within the room; key of m_elementMap
    bool m_runtimeDataBuilt = false; // runtime data for the current room exists
    const char* m_pName = nullptr;   // into the data file or the layer's name; never owned
    CLayer* m_pLayer = nullptr;      // layer holding the element
    CLayerElementBase* m_pNext = nullptr;
    CLayerElementBase* m_pPrev = nullptr;

protected:
    explicit CLayerElementBase(int32_t type) : m_type(type) {}
};

// Background drawn from a sprite. A fresh record is all zero except the two
// scales (1); m_foreground is stored, copied and saved, and not drawn.
struct CBackFr2 {
    bool m_visible = false;
    bool m_foreground = false;
    int32_t m_index = 0; // sprite
    bool m_htiled = false;
    bool m_vtiled = false;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    bool m_stretch = false;
    int32_t m_blend = 0; // colour, low 24 bits
    float m_alpha = 0.0f;
    float m_imageIndex = 0.0f;
    float m_imageSpeed = 0.0f;
    int32_t m_speedType = 0;
};

// m_pBackground is allocated per element (memory manager) and freed when the
// element is removed (CLayerManager::RemoveElement / RemoveBackgroundElement).
class CLayerBackgroundElement : public CLayerElementBase {
public:
    CLayerBackgroundElement() : CLayerElementBase(eLayerElementType_Background) {}
    CBackFr2* m_pBackground = nullptr;
};

class CInstance;
// The instance id is known from the data before the instance exists; the
// pointer is filled when the runtime data is built.
class CLayerInstanceElement : public CLayerElementBase {
public:
    CLayerInstanceElement() : CLayerElementBase(eLayerElementType_Instance) {}
    int32_t m_instanceID = -1;
    CInstance* m_pInstance = nullptr;
};

// A set of legacy tiles. m_pTileData (memory manager, owned): s32 count, then
// that many pointers to tile records; the tiles themselves live in m_slabs,
// which hold slabs taken from m_TilePool.
class CLayerOldTilemapElement : public CLayerElementBase {
public:
    CLayerOldTilemapElement() : CLayerElementBase(eLayerElementType_OldTilemap) {}
    void* m_pTileData = nullptr;
    int32_t m_tileCount = 0;
    LinkedList<CTileSlab> m_slabs;
};

class CLayerSpriteElement : public CLayerElementBase {
public:
    CLayerSpriteElement() : CLayerElementBase(eLayerElementType_Sprite) {}
    int32_t m_spriteIndex = -1;
    float m_sequencePos = 0.0f; // frame position when a sequence drives the frames
    float m_sequenceDir = 1.0f;
    float m_imageIndex = 0.0f;
    float m_imageSpeed = 1.0f;
    int32_t m_speedType = 0;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_angle = 0.0f;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

// m_pTiles: m_width * m_height cell words, row-major (cell (cx, cy) is entry
// cx + cy * m_width), inside the data file (never freed) or owned (memory
// manager). Cell word: bits 0-18 tile index (0: empty), 28 mirror, 29 flip,
// 30 rotate; bits 19-27 and 31 are kept as stored. The effective word is
// cell & m_mask & CLayerManager::m_TiledataMask.
constexpr uint32_t TILE_INDEX_MASK = 0x0007FFFF;
constexpr uint32_t TILE_MIRROR_BIT = 0x10000000;
constexpr uint32_t TILE_FLIP_BIT = 0x20000000;
constexpr uint32_t TILE_ROTATE_BIT = 0x40000000;
// Most cells a map made or resized at run time may hold (64 MB of words).
constexpr int64_t TILEMAP_MAX_CELLS = int64_t{1} << 24;

class CLayerTilemapElement : public CLayerElementBase {
public:
    CLayerTilemapElement() : CLayerElementBase(eLayerElementType_Tilemap) {}
    // New size in cells; a width or height of 0 or less becomes 1. Cells keep
    // their (column, row), cells outside the new size are dropped, new cells
    // are 0; the old cells are freed unless they lie in the data file. The
    // same size changes nothing. False (nothing changed) when the new size
    // holds more than TILEMAP_MAX_CELLS cells.
    bool Resize(int width, int height);
    int32_t m_tilesetIndex = -1;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int32_t m_width = 0; // cells
    int32_t m_height = 0;
    float m_frame = 0.0f;
    uint32_t* m_pTiles = nullptr;
    uint32_t m_mask = 0x7FFFFFFF;
};

class CLayerParticleElement : public CLayerElementBase {
public:
    CLayerParticleElement() : CLayerElementBase(eLayerElementType_ParticleSystem) {}
    int32_t m_systemID = -1;
};

// One legacy tile: the region m_left, m_top, m_width, m_height of the sprite.
class CLayerTileElement : public CLayerElementBase {
public:
    CLayerTileElement() : CLayerElementBase(eLayerElementType_Tile) {}
    bool m_visible = false; // true when made from data
    int32_t m_spriteIndex = -1;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_spare = 0.0f; // copied and saved; nothing reads it
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1.0f;
    int32_t m_left = 0;
    int32_t m_top = 0;
};

// Dirty bits of CLayerSequenceElement::m_dirtyFlags (set by the builtins,
// read and cleared by the sequence evaluation).
constexpr uint32_t SEQ_DIRTY_ANGLE = 1u << 8;
constexpr uint32_t SEQ_DIRTY_POSITION = 1u << 14;
constexpr uint32_t SEQ_DIRTY_SCALE = 1u << 15;
constexpr uint32_t SEQ_DIRTY_HEAD_POSITION = 1u << 26;

class CLayerSequenceElement : public CLayerElementBase {
public:
    CLayerSequenceElement() : CLayerElementBase(eLayerElementType_Sequence) {}
    int32_t m_sequenceIndex = -1;
    int32_t m_instanceID = -1; // its sequence instance, set when the runtime data is built
    float m_speedScale = 1.0f;
    int32_t m_speedType = 0;
    float m_xscale = 1.0f;
    float m_yscale = 1.0f;
    float m_angle = 0.0f;
    uint32_t m_blend = 0xFFFFFFFF;
    float m_alpha = 1.0f;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_headPosition = 0.0f;
    uint32_t m_dirtyFlags = 0;
};

// ---------------------------------------------------------------------------
// Layer effect description (owned by its layer).

// Value types of CLayerEffectParam::m_valueType.
enum : int32_t {
    eFXParam_Float = 1,
    eFXParam_Int = 2,
    eFXParam_Bool = 3,
    eFXParam_Sampler = 4, // values are owned texts (sprite names)
};

// One effect parameter. m_pValues (memory manager, owned) holds m_count floats,
// s32, bytes or owned char* by m_valueType. Copies are deep.
struct CLayerEffectParam {
    char* m_pName = nullptr; // owned
    int32_t m_valueType = 0;
    int32_t m_count = 0;
    void* m_pValues = nullptr;

    CLayerEffectParam() = default;
    CLayerEffectParam(const CLayerEffectParam& other);
    CLayerEffectParam& operator=(const CLayerEffectParam& other);
    ~CLayerEffectParam();
    // Bytes per value of the value type (0 for an unknown type).
    static int ValueSize(int32_t valueType);
};

// Made by the room-layer loader, deep-copied with its layer, freed with it.
// m_pParams is an array of m_numParams parameters (memory manager, owned).
struct CLayerEffectInfo {
    char* m_pType = nullptr; // owned
    int32_t m_numParams = 0;
    CLayerEffectParam* m_pParams = nullptr;
    bool m_affectsSingleLayer = false; // true on an ordinary layer, false on an effect layer

    CLayerEffectInfo() = default;
    CLayerEffectInfo(const CLayerEffectInfo& other);
    CLayerEffectInfo& operator=(const CLayerEffectInfo&) = delete;
    ~CLayerEffectInfo();
    // Makes room for n default parameters (any old ones are destroyed).
    void AllocParams(int32_t n);
};
