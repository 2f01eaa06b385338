// Stand-in for vector sprite files (CSprite::LoadFromOvSFile, sprite.h) until
// vector data is read: nothing loads, and the call is reported (stub_log.h).
#include "engine/graphics/sprite/sprite.h"
#include "engine/support/stub_log.h"

bool CSprite::LoadFromOvSFile(const char*, int, int) {
    StubCall("CSprite::LoadFromOvSFile");
    return false;
}
