// Stand-in bodies of the view's keyboard and mouse handlers.
#include "engine/host/view/gl_view.h"

bool OvGLView::handleEvent(const SDL_Event&) { return false; }
void OvGLView::updateEvents() {}
void OvGLView::updateMouseEvents() {}
void OvGLView::updateKeyEvents() {}
void OvGLView::clearKeys() {}
void OvGLView::fakeKeyDown(int) {}
void OvGLView::fakeKeyUp(int) {}
void OvGLView::updateMousePos(double, double) {}
void FakeKeyDown(unsigned) {}
void FakeKeyUp(unsigned) {}
