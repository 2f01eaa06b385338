// The host's window arithmetic.
#include "engine/host/app/window_geometry.h"

#include <algorithm>
#include <cstring>

OvSize FitContentSize(int w, int h, double visibleWidth, double visibleHeight, double minHeight) {
    OvSize size{(double)w, (double)h};
    if (visibleWidth < w) {
        float ratio = (float)w / (float)visibleWidth;
        size = {visibleWidth, h / (double)ratio};
    }
    double available = visibleHeight - minHeight;
    if (available < size.height) {
        float ratio = (float)(size.height / available);
        size = {size.width / (double)ratio, available};
    }
    return size;
}

OvSize WindowResizeAnswer(OvSize proposed, OvSize frame, OvSize content, bool followResize, int minWidth,
                          int minHeight, int maxWidth, int maxHeight) {
    if (!followResize) return frame;
    float borderWidth = (float)frame.width - (float)content.width;
    float borderHeight = (float)frame.height - (float)content.height;
    OvSize answer = proposed;
    answer.width = std::max(answer.width, (double)((float)minWidth + borderWidth));
    answer.height = std::max(answer.height, (double)((float)minHeight + borderHeight));
    if (maxWidth > 0) answer.width = std::min(answer.width, (double)((float)maxWidth + borderWidth));
    if (maxHeight > 0) answer.height = std::min(answer.height, (double)((float)maxHeight + borderHeight));
    return answer;
}

void VisibleRectRecord(double out[8], double x, double y, double width, double height, double left,
                       double top, double right, double bottom) {
    const double screen[4] = {x, y, x + width, y + height};
    bool meets = screen[0] < right && left < screen[2] && screen[1] < bottom && top < screen[3];
    out[0] = meets ? std::max(screen[0], left) : 0.0;
    out[1] = meets ? std::max(screen[1], top) : 0.0;
    out[2] = meets ? std::min(screen[2], right) : 0.0;
    out[3] = meets ? std::min(screen[3], bottom) : 0.0;
    std::copy(screen, screen + 4, out + 4);
}

void RemoveBeginingAndEndQuotes(const char* in, char* out) {
    size_t n = strlen(in);
    if (n > 0 && in[0] == '"') {
        ++in;
        n = n >= 2 ? n - 2 : 0;
    }
    memcpy(out, in, n);
    out[n] = '\0';
}

CursorShape CursorShapeFor(int code) {
    switch (code) {
    case -21:
    case -12:
        return CursorShape::PointingHand;
    case -9:
        return CursorShape::ResizeLeftRight;
    case -7:
        return CursorShape::ResizeUpDown;
    case -4:
        return CursorShape::IBeam;
    case -3:
        return CursorShape::Crosshair;
    default:
        return CursorShape::Arrow;
    }
}
