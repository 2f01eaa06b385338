// Asset tags: the TAGS chunk reader and the run-time store of which assets
// carry which text tags.
//
// The loader calls Tags_Load once while reading the data file; scripts query and
// change tags afterwards; FINALIZE_TagManager releases everything at shutdown.
// Main thread only.
//
// Tags are compared by pointer: every tag text is interned once in the tag-text
// map (text -> same text), so equal texts are the same tag. Texts of the data
// file are interned where they lie; texts added at run time are copies from the
// memory manager, released by Clean.
//
// An asset key is (asset type << 24) | (asset index & 0xFFFFFF).
//
// TAGS chunk (little-endian; offsets count from the start of the data file):
//   u32  version, must be 1
//   s32  tag count T
//   T x u32  offsets of the tag texts (zero-terminated; 0 = none)
//   s32  asset count N
//   N x u32  offsets of the asset records
// Asset record:
//   s32  asset key
//   s32  tag count n
//   n x u32  offsets of the tag texts (0 = a null entry)
#pragma once

#include <cstdint>

#include "engine/support/containers/hash_map.h"

// The tags of one asset: m_count used entries of m_capacity, interned pointers.
struct STagList {
    int m_count;
    int m_capacity;
    const char** m_pTags;
};

// Size of the buffer ConcatStrings writes into.
constexpr int kTagConcatBufferSize = 2048;

class CTagManager {
public:
    using TextMap = CHashMap<const char*, const char*, 7>;
    using AssetMap = CHashMap<int, STagList, 7>;

    // Null before the chunk is read (or a change creates them) and after Clean.
    static TextMap* ms_pTagTexts;
    static AssetMap* ms_pAssetTags;

    // Reads a TAGS chunk: chunk/size is its content, file/fileSize the whole
    // loaded data file every offset counts from. Replaces whatever was loaded.
    // A version other than 1, or any count or offset that leads outside the
    // chunk or the file, is refused with a message on rel_csol and false, the
    // maps staying empty. Texts are not copied: the file must outlive the tags.
    static bool LoadFromChunk(const unsigned char* chunk, uint32_t size, const unsigned char* file,
                              uint32_t fileSize);

    // Releases both maps, every list's array and the texts copied at run time.
    static void Clean();

    // The asset's list (owned by the manager; valid until the next change), or null.
    static STagList* GetTags(int index, int type);

    // Whether the asset carries all (all set) or any of the given texts; see
    // the source for the rules on unknown texts. Rewrites the first entries of
    // tags with the interned pointers of the known texts.
    static bool AssetHasTags(int index, int type, const char** tags, int count, bool all);

    // Appends the given texts not yet on the asset's list (interning new ones),
    // creating the list. False for a negative index; true when the list grew.
    // Rewrites tags with interned pointers.
    static bool AddTags(int index, int type, const char** tags, int count);

    // Removes the given tags (the last entry moves into each hole). False for a
    // negative index, an asset with no list, or when nothing was removed.
    static bool RemoveTags(int index, int type, const char** tags, int count);

    // Empties the asset's list, keeping its array. False for a negative index
    // or an asset with no list.
    static bool RemoveAllTags(int index, int type);

    // Indexes of the assets of this type (-1: any type) carrying any of the
    // texts, in map order. The caller frees the array (memory manager). Null and
    // *resultCount 0 when no text is a known tag.
    static int* FindAssetsIds(const char** tags, int type, int count, int* resultCount);

    // Names (through g_SupportServices.tagAssetName) of the assets of any type carrying any of
    // the texts; unnamed assets are skipped. The caller frees the array, not the
    // names. Null and *resultCount 0 when no text is a known tag.
    static const char** FindAssetNames(const char** tags, int count, int* resultCount);

    // Joins a list's tags with "," into buffer (kTagConcatBufferSize bytes),
    // cutting the text so it always fits with its terminator.
    static void ConcatStrings(const STagList* list, char* buffer);

    // Writes every tag and every asset's tags to dbg_csol.
    static void Debug_ShowAllTags();

private:
    static int InternTags(const char** tags, int count, bool intern);
    static void EnsureMaps();
};

// The loader's entry for the TAGS chunk; see CTagManager::LoadFromChunk.
bool Tags_Load(const unsigned char* chunk, uint32_t size, const unsigned char* file, uint32_t fileSize);

// Shutdown: CTagManager::Clean.
void FINALIZE_TagManager();
