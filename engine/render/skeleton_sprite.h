// A skeleton sprite's data: the skeleton, its atlas and texture pages, read
// from a sprite record. Main thread only.
#pragma once

#include <cstdint>

class CSprite;
class CInstance;

// The skeletal kit's last error, as text.
extern char g_pLastSpineError[1024];

// A skeleton sprite's data.
class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    // From the data of a sprite record: the JSON text and the atlas text
    // (both stored scrambled), then one texture of textureBytes bytes of
    // width x height; or textureCount texture records (s32 width, s32 height,
    // s32 byte size, the bytes). The caller has checked that the data lies
    // inside the game data.
    CSkeletonSprite(const unsigned char* data, int jsonLength, int atlasLength, int textureBytes, int width,
                    int height);
    CSkeletonSprite(const unsigned char* data, int jsonLength, int atlasLength, int textureCount);
    // True when the JSON reader, the skeleton data and the atlas were built.
    bool HasData() const;

    int32_t m_frameCount = 0; // frames of the default animation

    // The instance on whose behalf a skeleton is posed, set around pose calls.
    static CInstance* ms_drawInstance;
};
