// Stand-ins for the vector data of vector sprites (sprite.h) until vector
// records are read: nothing is built, and the call is reported (stub_log.h).
#include "engine/graphics/sprite/sprite.h"
#include "engine/support/stub_log.h"

bool CSprite::BuildSWFData(const unsigned char* record, uint32_t, int, int) {
    StubCall("CSprite::BuildSWFData");
    return record != nullptr;
}

void CSprite::ClearSWFData() {
    StubCall("CSprite::ClearSWFData");
}
