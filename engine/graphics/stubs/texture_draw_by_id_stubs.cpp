// Stand-in for the texture-page drawing routines by texture id (the owner of
// texture_draw.h builds them) until they draw: no texture is available,
// nothing is drawn; each call is reported with its texture id (stub_log.h).
#include <cstdint>
#include <cstdio>

#include "engine/support/stub_log.h"

namespace {

bool Report(const char* function, int id) {
    char detail[24];
    snprintf(detail, sizeof detail, "%d", id);
    StubCall(function, detail);
    return false;
}

} // namespace

bool GR_Texture_Draw_Simple(int id, float, float) {
    return Report("GR_Texture_Draw_Simple", id);
}
bool GR_Texture_Draw(int id, float, float, float, float, float, float, float, uint32_t, float) {
    return Report("GR_Texture_Draw", id);
}
bool GR_Texture_Draw_Part(int id, float, float, float, float, float, float, float, float, float, uint32_t,
                          float) {
    return Report("GR_Texture_Draw_Part", id);
}
bool GR_Texture_Draw_Part_Color(int id, float, float, float, float, float, float, float, float, float,
                                uint32_t, uint32_t, uint32_t, uint32_t, float) {
    return Report("GR_Texture_Draw_Part_Color", id);
}
bool GR_Texture_Draw_Tiled(int id, float, float, float, float, float, float, bool, bool, float, float, float,
                           float, uint32_t, float) {
    return Report("GR_Texture_Draw_Tiled", id);
}
