// Stand-in for sprite drawing (CSprite::DrawStretched, sprite.h) until frames
// have textures: nothing is drawn; the call is reported with its frame and
// rectangle (stub_log.h).
#include <cstdio>

#include "engine/graphics/sprite/sprite.h"
#include "engine/support/stub_log.h"

void CSprite::DrawStretched(int subimg, float x, float y, float w, float h, unsigned int, float) {
    char detail[96];
    snprintf(detail, sizeof detail, "%d %g %g %g %g", subimg, x, y, w, h);
    StubCall("CSprite::DrawStretched", detail);
}
