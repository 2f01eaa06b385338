// Stand-ins for the text state and drawing (text_draw.h) until fonts exist:
// the alignment is kept so that it reads back, nothing is drawn or measured
// (width 0), and each draw is reported with its arguments (stub_log.h).
#include "engine/graphics/text_draw.h"

#include <cstdio>

#include "engine/support/stub_log.h"

namespace {
int s_halign = 0;
} // namespace

void GR_Text_Set_HAlign(int align) {
    s_halign = align == 1 || align == 2 ? align : 0;
}

int GR_Text_Get_HAlign() {
    return s_halign;
}

void GR_Text_Draw(float x, float y, const char* text, int sep, int width) {
    char detail[400];
    snprintf(detail, sizeof detail, "%g %g %d %d %d %s", x, y, sep, width, s_halign,
             text != nullptr ? text : "");
    StubCall("GR_Text_Draw", detail);
}

float GR_Text_Width(const char*, int, int) {
    StubCall("GR_Text_Width");
    return 0.0f;
}
