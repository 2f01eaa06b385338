// Text alignment, measuring and drawing, as the host's in-view message windows
// use them. Main thread only.
#pragma once

// Horizontal alignment: 0 left, 1 centre, 2 right (any other value is 0).
void GR_Text_Set_HAlign(int align);
int GR_Text_Get_HAlign();
// Draws text in the current font, draw colour and alpha at (x, y): sep is the
// distance between the tops of successive lines (0 or less: the font's line
// height), width the wrapping width in pixels (negative: no wrapping).
void GR_Text_Draw(float x, float y, const char* text, int sep, int width);
// The width of the widest line of text as GR_Text_Draw would lay it out.
float GR_Text_Width(const char* text, int sep, int width);
