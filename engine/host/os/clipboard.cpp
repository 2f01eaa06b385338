// The clipboard over SDL, or in memory without SDL video.
#include "engine/host/os/clipboard.h"

#include <SDL.h>

namespace {
bool g_memoryHasText = false;
std::string g_memoryText;

bool UseSdl() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
} // namespace

bool Clipboard_HasText() {
    return UseSdl() ? SDL_HasClipboardText() == SDL_TRUE : g_memoryHasText;
}

bool Clipboard_GetText(std::string* text) {
    if (!UseSdl()) {
        if (g_memoryHasText) *text = g_memoryText;
        return g_memoryHasText;
    }
    if (SDL_HasClipboardText() != SDL_TRUE) return false;
    char* copy = SDL_GetClipboardText();
    if (copy == nullptr) return false;
    *text = copy;
    SDL_free(copy);
    return true;
}

void Clipboard_SetText(const char* text) {
    if (UseSdl()) {
        SDL_SetClipboardText(text != nullptr ? text : "");
        return;
    }
    g_memoryText = text != nullptr ? text : "";
    g_memoryHasText = true;
}

void Clipboard_Reset() {
    g_memoryHasText = false;
    g_memoryText.clear();
}
