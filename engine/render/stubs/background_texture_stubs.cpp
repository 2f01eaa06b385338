// Stand-in for a background's image (CBackground::GetTexture, background.h)
// until backgrounds keep texture-page entries: none; the call is reported
// (stub_log.h).
#include "engine/render/background.h"
#include "engine/support/stub_log.h"

OvTPageEntry* CBackground::GetTexture() const {
    StubCall("CBackground::GetTexture");
    return nullptr;
}
