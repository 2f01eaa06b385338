// Stand-in for building run-time collision masks (CSprite::CreateMask,
// sprite.h) until the masks are built: no mask is made, and the call is
// reported (stub_log.h).
#include "engine/graphics/sprite/sprite.h"
#include "engine/support/stub_log.h"

void CSprite::CreateMask() {
    StubCall("CSprite::CreateMask");
}
