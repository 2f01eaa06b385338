// Stand-in bodies of the view until its context and frame bracket exist.
#include "engine/host/view/gl_view.h"

OvGLView::OvGLView(SDL_Window* window, int width, int height)
    : m_window(window), m_frameWidth(width), m_frameHeight(height) {}
OvGLView::~OvGLView() = default;
void OvGLView::initOpenGL() {}
void OvGLView::prepareGL(const OvRect&) {}
void OvGLView::setSplashData(const void*, size_t) {}
void OvGLView::setSplashFile(const char*) {}
void OvGLView::setWaitForVBlank(unsigned) {}
void OvGLView::reshape() { bRequiresClear = true; }
void OvGLView::beginRender(bool) {}
void OvGLView::endRender(double, double, bool) {}
void OvGLView::setRenderSize(double width, double height) {
    m_renderWidth = width;
    m_renderHeight = height;
}
void OvGLView::renderSize(double* width, double* height) const {
    *width = m_renderWidth;
    *height = m_renderHeight;
}
OvRect OvGLView::getTrackingFillRect() const { return bounds(); }
OvRect OvGLView::bounds() const { return {0, 0, double(m_frameWidth), double(m_frameHeight)}; }
void OvGLView::setFrameSize(int width, int height) {
    m_frameWidth = width;
    m_frameHeight = height;
}
GLSurface* OvGLView::getContext() const { return oglContext; }
void setWaitForVBlank(unsigned) {}
GLSurface* GetOglContext() { return nullptr; }
