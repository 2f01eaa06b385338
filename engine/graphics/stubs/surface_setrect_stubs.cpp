// Stand-in for writing a rectangle of pixels into a surface
// (Graphics::Surface_SetRect, device.h) until the device uploads them: it
// accepts the call, changes nothing and reports it (stub_log.h).
#include "engine/graphics/gl/device.h"
#include "engine/support/stub_log.h"

bool Graphics::Surface_SetRect(void*, int, int, int, int, const unsigned char*) {
    StubCall("Graphics::Surface_SetRect");
    return false;
}
