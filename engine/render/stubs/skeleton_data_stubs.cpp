// Stand-ins for building a skeleton sprite from the game data (skeleton.h)
// until the skeletal kit exists: the skeleton is made without data, the kit's
// last error says so, and the call is reported (stub_log.h).
#include <cstdio>

#include "engine/render/skeleton.h"
#include "engine/support/stub_log.h"

char g_pLastSpineError[1024] = "";
CInstance* CSkeletonSprite::ms_drawInstance = nullptr;

namespace {
void NoKit() {
    snprintf(g_pLastSpineError, sizeof g_pLastSpineError,
             "skeletal animation data is not read by this runtime");
}
} // namespace

CSkeletonSprite::CSkeletonSprite(const unsigned char*, int, int, int, int, int) {
    StubCall("CSkeletonSprite::CSkeletonSprite");
    NoKit();
}

CSkeletonSprite::CSkeletonSprite(const unsigned char*, int, int, int) {
    StubCall("CSkeletonSprite::CSkeletonSprite");
    NoKit();
}

bool CSkeletonSprite::HasData() const {
    return false;
}
