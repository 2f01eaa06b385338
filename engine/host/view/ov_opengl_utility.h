// The view's small image helper: loads an image into a texture record and
// draws such a texture over the whole view, proportionally or stretched. The
// splash is its client. Main thread, with the view's context current.
//
// Images: PNG files go through the engine's PNG reader; anything else is read
// by the platform's own image reader (SDL's, which reads BMP).
#pragma once

#include <cstddef>

#include "engine/host/view/gl_view.h"

struct SDL_Surface;

class OvOpenGLUtility {
public:
    // Uploads pixels into a new GL texture stored in the record with the
    // size: bpp 1 luminance, 2 luminance-alpha, 3 RGB, 4 RGBA, other RGB;
    // rows tightly packed, top row first. Linear filtering. True.
    static bool loadTextureData(const void* bytes, int width, int height, int bpp, _tTexture* into);
    // Uploads a platform image (converted to RGBA); false when it cannot be read.
    static bool loadTextureImage(SDL_Surface* image, _tTexture* into);
    // Decodes encoded image data with the platform's reader and uploads it.
    static bool loadTextureData(const void* data, size_t length, _tTexture* into);
    // Reads an image file (a path that names no file is looked up beside the
    // executable, where the bundle's resources are), decodes it with the PNG
    // reader or else the platform's reader, and uploads it.
    static bool loadTextureFile(const char* path, _tTexture* into);
    // Draws the texture as large as it fits the view, aspect kept, centred,
    // with a shader program made on first use. A record without a texture or
    // without a size draws nothing.
    static void renderFullScreenProportional(const _tTexture* texture, const OvGLView* view);
    // Stretches the texture over the whole view with fixed-function GL.
    static void renderFullScreen(const _tTexture* texture, const OvGLView* view);
    // A new platform image of the size with the image drawn scaled over it
    // (the caller frees it with SDL_FreeSurface); null on failure.
    static SDL_Surface* imageResizeTo(SDL_Surface* image, int width, int height);
    // Draws a GL texture over a rectangle with fixed-function GL.
    static void renderImage(int texture, const OvRect& rect);
};
