// The render subsystem's installer and reset.
#include "engine/render/render_lifecycle.h"

#include "engine/render/background.h"

void Render_InstallServices() {}

void Render_Reset() {
    Background_FreeAll();
}
