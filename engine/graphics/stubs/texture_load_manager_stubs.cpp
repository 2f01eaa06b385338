// Stand-in for the texture load manager (texture/texture_load_manager.h)
// until pages load on demand: there is no manager, so nothing is requested.
#include "engine/graphics/texture/texture_load_manager.h"

TextureLoadManager* g_pTexLoadMan = nullptr;

STextureLoadRequest::STextureLoadRequest(int s, bool u) : id(0), slot(s), upload(u) {}
STextureLoadRequest::~STextureLoadRequest() = default;
STextureGroupLoadRequest::STextureGroupLoadRequest(int g, bool u) : id(0), group(g), upload(u) {}
void TextureLoadManager::ProcessTextureLoadRequest(STextureLoadRequest*, bool) {}
bool TextureLoadManager::ProcessTextureGroupLoadRequest(STextureGroupLoadRequest*, bool) {
    return false;
}
int TextureLoadManager::GetTextureLoadRequestInProgress(int, bool) {
    return -1;
}
int TextureLoadManager::GetTextureGroupLoadRequestInProgress(int, bool) {
    return -1;
}
