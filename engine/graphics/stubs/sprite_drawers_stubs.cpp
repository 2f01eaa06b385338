// Stand-ins for the drawers sprite drawing hands frames to until they exist:
// the nine-slice record's draw and the vector sprite draws. Nothing is drawn;
// each call is reported with its frame (stub_log.h).
#include <cstdio>

#include "engine/graphics/sprite/nine_slice.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/support/stub_log.h"

namespace {

void Report(const char* name, int frame) {
    char detail[32];
    snprintf(detail, sizeof detail, "%d", frame);
    StubCall(name, detail);
}

} // namespace

void CNineSliceData::Draw(float, float, float, float, float, unsigned int, float, int frame, CSprite*, bool) {
    Report("CNineSliceData::Draw", frame);
}

void CSprite::DrawSWF(int frame, float, float, float, float, float, float, float, unsigned int, float) {
    Report("CSprite::DrawSWF", frame);
}

void CSprite::DrawSWFTiled(int frame, float, float, float, float, bool, bool, float, float, float, float,
                           unsigned int, float) {
    Report("CSprite::DrawSWFTiled", frame);
}
