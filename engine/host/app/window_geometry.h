// The window arithmetic of the host, apart from any window system: the fit of
// the game's size into the screen, the answer to a user resize, the visible
// part of a rectangle on one screen, the quotes around a game name, and the
// cursor shape of an engine cursor code. Pure functions; any thread.
#pragma once

struct OvSize {
    double width, height;
};

// The content size for a game of w x h on a screen whose visible area is
// visibleWidth x visibleHeight, for a window of minimum height minHeight
// (the available height is the visible height less it): wider than the
// screen, the width becomes the visible width and the height shrinks by the
// same ratio; then, taller than the available height, the width shrinks by
// that ratio and the height becomes the available height. Both ratios are
// taken in single precision.
OvSize FitContentSize(int w, int h, double visibleWidth, double visibleHeight, double minHeight);

// The size a user resize to `proposed` ends at. While followResize (the window
// options are not applied yet, or the game's window is resizable): the
// proposed size raised per component to the minimum and lowered to the
// maximum, each limit taken with the window's border (frame less content
// size) added, in single precision; a maximum of 0 or less is no limit (a
// minimum of -1 raises nothing). Otherwise the frame's own size: the window
// cannot be resized.
OvSize WindowResizeAnswer(OvSize proposed, OvSize frame, OvSize content, bool followResize, int minWidth,
                          int minHeight, int maxWidth, int maxHeight);

// One visible-rectangle record (eight doubles): the part of the asked
// rectangle (left, top, right, bottom) on the screen whose frame is
// (x, y, width, height) with y growing downwards, then the screen's own
// rectangle (left, top, right, bottom). A screen that does not overlap the
// asked rectangle (touching along an edge is not overlapping) has the
// visible part (0, 0, 0, 0).
void VisibleRectRecord(double out[8], double x, double y, double width, double height, double left,
                       double top, double right, double bottom);

// Copies in into out without one pair of enclosing double quotes: when in
// begins with a double quote, that quote and in's last character are dropped
// (a lone quote gives ""); otherwise in is copied as it is. out must hold
// strlen(in) + 1 bytes.
void RemoveBeginingAndEndQuotes(const char* in, char* out);

// The system cursors the host shows.
enum class CursorShape { Arrow, PointingHand, ResizeLeftRight, ResizeUpDown, IBeam, Crosshair };
// The shape of an engine cursor code: -21 and -12 the pointing hand, -9
// left-right resize, -7 up-down resize, -4 the I-beam, -3 the crosshair, any
// other code the arrow.
CursorShape CursorShapeFor(int code);
