// The built-in image table: particle shapes, the cursor and the debug font,
// drawn by code when the program starts.
#include "engine/graphics/bitmap/builtin_images.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// --- debug font layout ---------------------------------------------------------------------------------

// A glyph: code, width in pixels, and its strokes. Strokes are separated by
// ';', each a polyline of "x,y" points separated by blanks; a single point is
// a dot. x runs over 0 .. (width - 3) / 2 (2 pixels a unit); y over 0 (cap
// top) .. 6 (baseline), 2 being the x-height and 8 the descender line. Code 0
// starts the next row of the image.
struct GlyphDef {
    int code;
    int width;
    const char* strokes;
};

constexpr GlyphDef kGlyphDefs[] = {
    {33, 5, "0.5,0 0.5,4.2; 0.5,6"},
    {34, 7, "0.5,0 0.5,1.5; 1.5,0 1.5,1.5"},
    {35, 11, "1.2,0.5 1.2,5.5; 2.8,0.5 2.8,5.5; 0,2 4,2; 0,4 4,4"},
    {36, 11, "4,1 3,0.5 1,0.5 0,1.5 1,3 3,3 4,4.5 3,5.5 1,5.5 0,5; 2,-0.3 2,6.3"},
    {37, 11, "0,0 1,0 1,1 0,1 0,0; 3,5 4,5 4,6 3,6 3,5; 0,6 4,0"},
    {38, 11, "4,6 1,2 1,1 2,0 3,1 3,2 0,4 0,5 1,6 2,6 4,4"},
    {39, 5, "0.5,0 0.5,1.5"},
    {40, 7, "2,0 1,1 0.5,3 1,5 2,6"},
    {41, 7, "0,0 1,1 1.5,3 1,5 0,6"},
    {42, 9, "1.5,1 1.5,5; 0,2 3,4; 0,4 3,2"},
    {43, 9, "1.5,1.5 1.5,5.5; 0,3.5 3,3.5"},
    {44, 5, "0.7,5.5 0.7,6.3 0.2,7.2"},
    {45, 9, "0,3.5 3,3.5"},
    {46, 5, "0.5,6"},
    {47, 9, "3,0 0,6"},
    {0, 0, nullptr},
    {48, 11, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0; 3.4,0.8 0.6,5.2"},
    {49, 11, "1,1 2,0 2,6; 1,6 3,6"},
    {50, 11, "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {51, 11, "0,0 4,0 2,2.5 3,2.5 4,3.5 4,5 3,6 1,6 0,5"},
    {52, 11, "3,6 3,0 0,4 4,4"},
    {53, 11, "4,0 0,0 0,2.5 3,2.5 4,3.5 4,5 3,6 1,6 0,5"},
    {54, 11, "3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.5 3,2.5 0,2.5"},
    {55, 11, "0,0 4,0 1.5,6"},
    {56, 11, "1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3; 1,3 0,2 0,1 1,0"},
    {57, 11, "4,3.5 1,3.5 0,2.5 0,1 1,0 3,0 4,1 4,5 3,6 1,6"},
    {58, 5, "0.5,2.5; 0.5,6"},
    {59, 5, "0.5,2.5; 0.7,5.5 0.7,6.3 0.2,7.2"},
    {60, 9, "3,1 0,3.5 3,6"},
    {61, 9, "0,2.5 3,2.5; 0,4.5 3,4.5"},
    {62, 9, "0,1 3,3.5 0,6"},
    {63, 9, "0,1 1,0 2,0 3,1 3,2 1.5,3.5 1.5,4.3; 1.5,6"},
    {0, 0, nullptr},
    {64, 13, "3.5,4 3.5,2 2,2 1.5,3 2,4 3.5,4 4.5,3.5 5,2 4,0.3 1,0.3 0,2 0,4.5 1,6 4,6"},
    {65, 11, "0,6 2,0 4,6; 0.7,4 3.3,4"},
    {66, 11, "0,6 0,0 3,0 4,1 4,2 3,3 0,3; 3,3 4,4 4,5 3,6 0,6"},
    {67, 11, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {68, 11, "0,0 0,6 2.5,6 4,4.5 4,1.5 2.5,0 0,0"},
    {69, 11, "4,0 0,0 0,6 4,6; 0,3 3,3"},
    {70, 11, "4,0 0,0 0,6; 0,3 3,3"},
    {71, 11, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.5 2.5,3.5"},
    {72, 11, "0,0 0,6; 4,0 4,6; 0,3 4,3"},
    {73, 7, "0,0 2,0; 1,0 1,6; 0,6 2,6"},
    {74, 11, "1,0 4,0; 3,0 3,5 2,6 1,6 0,5"},
    {75, 11, "0,0 0,6; 4,0 0,3.5; 1.3,2.5 4,6"},
    {76, 11, "0,0 0,6 4,6"},
    {77, 13, "0,6 0,0 2.5,3.5 5,0 5,6"},
    {78, 11, "0,6 0,0 4,6 4,0"},
    {79, 11, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {80, 11, "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {81, 11, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0; 2.5,4.5 4,6.5"},
    {82, 11, "0,6 0,0 3,0 4,1 4,2 3,3 0,3; 2,3 4,6"},
    {83, 11, "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {84, 11, "0,0 4,0; 2,0 2,6"},
    {85, 11, "0,0 0,5 1,6 3,6 4,5 4,0"},
    {86, 11, "0,0 2,6 4,0"},
    {87, 13, "0,0 1.25,6 2.5,2 3.75,6 5,0"},
    {88, 11, "0,0 4,6; 4,0 0,6"},
    {89, 11, "0,0 2,3 4,0; 2,3 2,6"},
    {90, 11, "0,0 4,0 0,6 4,6"},
    {91, 7, "2,0 0.5,0 0.5,6.5 2,6.5"},
    {92, 9, "0,0 3,6"},
    {93, 7, "0,0 1.5,0 1.5,6.5 0,6.5"},
    {94, 9, "0,2 1.5,0 3,2"},
    {95, 9, "0,6.8 3,6.8"},
    {96, 7, "0.5,0 1.5,1.5"},
    {0, 0, nullptr},
    {126, 10, "0,3.8 0.7,3 1.4,3 2.1,3.8 2.8,3.8 3.5,3"},
    {97, 9, "0.3,2 2.3,2 3,2.7 3,6; 3,4 1,4 0,4.8 1,6 2.3,6 3,5.2"},
    {98, 9, "0,0 0,6; 0,3 1,2 2,2 3,3 3,5 2,6 1,6 0,5"},
    {99, 9, "3,2.5 2.5,2 0.7,2 0,2.8 0,5.2 0.7,6 2.5,6 3,5.5"},
    {100, 9, "3,0 3,6; 3,3 2,2 1,2 0,3 0,5 1,6 2,6 3,5"},
    {101, 9, "0,4 3,4 3,3 2,2 1,2 0,3 0,5 1,6 3,6"},
    {102, 7, "2,0.3 1.5,0 1,0.5 1,6; 0,2 2,2"},
    {103, 9, "3,2 3,7 2,8 0.5,8; 3,3 2,2 1,2 0,3 0,5 1,6 2,6 3,5"},
    {104, 9, "0,0 0,6; 0,3 1,2 2,2 3,3 3,6"},
    {105, 5, "0.5,2 0.5,6; 0.5,0.5"},
    {106, 7, "1.5,2 1.5,7 1,8 0,8; 1.5,0.5"},
    {107, 9, "0,0 0,6; 3,2 0,4.5; 1,3.8 3,6"},
    {108, 5, "0.5,0 0.5,6"},
    {109, 11, "0,6 0,2; 0,3 1,2 2,3 2,6; 2,3 3,2 4,3 4,6"},
    {110, 9, "0,6 0,2; 0,3 1,2 2,2 3,3 3,6"},
    {111, 9, "1,2 2,2 3,3 3,5 2,6 1,6 0,5 0,3 1,2"},
    {112, 9, "0,2 0,8; 0,3 1,2 2,2 3,3 3,5 2,6 1,6 0,5"},
    {113, 9, "3,2 3,8; 3,3 2,2 1,2 0,3 0,5 1,6 2,6 3,5"},
    {114, 7, "0,6 0,2; 0,3.5 1,2.2 2,2"},
    {115, 9, "3,2.5 2.5,2 0.5,2 0,2.7 0,3.3 0.5,4 2.5,4 3,4.7 3,5.3 2.5,6 0.5,6 0,5.5"},
    {116, 7, "1,0.5 1,5.5 1.5,6 2,6; 0,2 2,2"},
    {117, 9, "0,2 0,5 1,6 2,6 3,5; 3,2 3,6"},
    {118, 9, "0,2 1.5,6 3,2"},
    {119, 11, "0,2 1,6 2,3 3,6 4,2"},
    {120, 9, "0,2 3,6; 3,2 0,6"},
    {121, 9, "0,2 1.5,6; 3,2 1,8"},
    {122, 9, "0,2 3,2 0,6 3,6"},
    {123, 7, "2,0 1.3,0.3 1,1 1,2.5 0.3,3.25 1,4 1,5.5 1.3,6.2 2,6.5"},
    {124, 5, "0.5,0 0.5,7"},
    {125, 7, "0,0 0.7,0.3 1,1 1,2.5 1.7,3.25 1,4 1,5.5 0.7,6.2 0,6.5"},
    {127, 11, "0,0 4,0 4,6 0,6 0,0"},
    {128, 11, "4,3 0,3; 1.5,1.5 0,3 1.5,4.5"},
    {129, 11, "0,3 4,3; 2.5,1.5 4,3 2.5,4.5"},
    {130, 11, "2,6 2,0; 0.5,1.5 2,0 3.5,1.5"},
    {131, 11, "2,0 2,6; 0.5,4.5 2,6 3.5,4.5"},
    {132, 11, "0,3.5 1.5,5.5 4,0.5"},
    {133, 11, "0,1 4,5; 4,1 0,5"},
    {134, 11, "1,1 3,1 4,2 4,4 3,5 1,5 0,4 0,2 1,1"},
    {135, 11, "0,6 2,1 4,6 0,6"},
    {136, 11, "2,0 4,3 2,6 0,3 2,0"},
};

constexpr int kRowY[] = {2, 17, 32, 47, 65, 80, 95, 110};
constexpr int kRowHeight[] = {13, 13, 13, 13, 14, 14, 14, 14};
constexpr int kRows = sizeof kRowY / sizeof kRowY[0];

struct FontTable {
    FontGlyph glyphs[kFontGlyphs];
    bool ok; // every code placed once, inside the image
};

// Places the glyphs row by row, one pixel apart, moving to the next row when
// a glyph would pass the image's right edge.
constexpr FontTable BuildFontTable() {
    FontTable table{};
    table.ok = true;
    bool placed[kFontGlyphs] = {};
    table.glyphs[0] = {255, 2, 7, 13};
    placed[0] = true;
    int row = 0, x = 0;
    for (const GlyphDef& def : kGlyphDefs) {
        if (def.code == 0 || x + def.width > kDebugFontWidth) {
            ++row;
            x = 0;
            if (def.code == 0) continue;
        }
        const int index = def.code - kFontFirstCode;
        if (row >= kRows || index <= 0 || index >= kFontGlyphs || placed[index]) {
            table.ok = false;
            continue;
        }
        placed[index] = true;
        table.glyphs[index] = {(uint8_t)x, (uint8_t)kRowY[row], (uint8_t)def.width, (uint8_t)kRowHeight[row]};
        x += def.width + 1;
    }
    for (bool p : placed)
        table.ok = table.ok && p;
    return table;
}

constexpr FontTable kFontTable = BuildFontTable();
static_assert(kFontTable.ok, "every glyph from 32 to 136 has one place in the font image");
constexpr bool Is(FontGlyph g, int x, int y, int w, int h) {
    return g.x == x && g.y == y && g.width == w && g.height == h;
}
static_assert(Is(kFontTable.glyphs[' ' - 32], 255, 2, 7, 13));
static_assert(Is(kFontTable.glyphs['0' - 32], 0, 17, 11, 13));
static_assert(Is(kFontTable.glyphs['@' - 32], 0, 32, 13, 13));
static_assert(Is(kFontTable.glyphs['A' - 32], 14, 32, 11, 13));
static_assert(Is(kFontTable.glyphs['a' - 32], 11, 65, 9, 14));

// --- table layout ----------------------------------------------------------------------------------------

constexpr int kRawHeader = 16;
constexpr int kTableHeader = 4 + kRomDiskEntries * 8;
constexpr int kWhiteSize = kRawHeader + 4;
constexpr int kShapeBytes = kRawHeader + kRomDiskShapeSize * kRomDiskShapeSize * 4;
constexpr int kFontBytes = kRawHeader + kDebugFontWidth * kDebugFontHeight * 4;
// Room for the cursor's PNG: its pixels stored uncompressed and the chunks.
constexpr int kCursorRoom = kRomDiskCursorSize * (kRomDiskCursorSize * 4 + 1) + 1024;
constexpr int kRomDiskCapacity =
    kTableHeader + kWhiteSize + kRomDiskShapeCount * kShapeBytes + kFontBytes + kCursorRoom;

void Put32(unsigned char* at, uint32_t v) {
    at[0] = (unsigned char)v;
    at[1] = (unsigned char)(v >> 8);
    at[2] = (unsigned char)(v >> 16);
    at[3] = (unsigned char)(v >> 24);
}

// Writes a raw image header; returns its pixels.
unsigned char* RawImage(unsigned char* at, int width, int height) {
    memcpy(at, "RAW ", 4);
    Put32(at + 4, (uint32_t)width);
    Put32(at + 8, (uint32_t)height);
    Put32(at + 12, 0);
    return at + kRawHeader;
}

void PutPixel(unsigned char* pixels, int width, int x, int y, double r, double g, double b, double a) {
    unsigned char* p = pixels + ((size_t)y * width + x) * 4;
    const double c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)std::lround(std::clamp(c[i], 0.0, 1.0) * 255.0);
}

// --- debug font ----------------------------------------------------------------------------------------

constexpr double kStrokeHalfWidth = 0.8;
constexpr double kDotRadius = 1.0;

struct Point {
    double x, y;
};

double SegmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Reads a number at text; moves text past it.
double ReadNumber(const char*& text) {
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    double value = 0, scale = 0;
    for (; (*text >= '0' && *text <= '9') || *text == '.'; ++text) {
        if (*text == '.') {
            scale = 1;
            continue;
        }
        value = value * 10 + (*text - '0');
        if (scale > 0) scale *= 10;
    }
    if (scale > 0) value /= scale;
    return negative ? -value : value;
}

// A glyph's strokes in pixels of its cell: segments, a dot being a segment
// of one point.
struct Strokes {
    static constexpr int kMax = 48;
    Point from[kMax], to[kMax];
    bool dot[kMax];
    int count = 0;
};

Strokes ParseStrokes(const char* text) {
    Strokes strokes;
    Point previous = {0, 0};
    int inLine = 0;
    for (;;) {
        while (*text == ' ')
            ++text;
        if (*text == ';' || *text == '\0') {
            if (inLine == 1 && strokes.count < Strokes::kMax) {
                strokes.from[strokes.count] = strokes.to[strokes.count] = previous;
                strokes.dot[strokes.count++] = true;
            }
            inLine = 0;
            if (*text == '\0') return strokes;
            ++text;
            continue;
        }
        const double gx = ReadNumber(text);
        if (*text == ',') ++text;
        const double gy = ReadNumber(text);
        const Point point = {1.5 + gx * 2.0, 1.5 + gy * 1.35};
        if (inLine > 0 && strokes.count < Strokes::kMax) {
            strokes.from[strokes.count] = previous;
            strokes.to[strokes.count] = point;
            strokes.dot[strokes.count++] = false;
        }
        previous = point;
        ++inLine;
    }
}

// Coverage from the distance of each pixel's centre to the nearest stroke:
// full within the stroke, fading over one pixel at its edge.
void DrawGlyph(unsigned char* image, const GlyphDef& def, FontGlyph cell) {
    const Strokes strokes = ParseStrokes(def.strokes);
    for (int y = 0; y < cell.height; ++y) {
        for (int x = 0; x < cell.width; ++x) {
            const Point p = {x + 0.5, y + 0.5};
            double coverage = 0;
            for (int i = 0; i < strokes.count; ++i) {
                const double radius = strokes.dot[i] ? kDotRadius : kStrokeHalfWidth;
                const double d = SegmentDistance(p, strokes.from[i], strokes.to[i]);
                coverage = std::max(coverage, std::clamp(radius + 0.5 - d, 0.0, 1.0));
            }
            PutPixel(image, kDebugFontWidth, cell.x + x, cell.y + y, 1, 1, 1, coverage);
        }
    }
}

void DrawFont(unsigned char* image) {
    for (int y = 0; y < kDebugFontHeight; ++y)
        for (int x = 0; x < kDebugFontWidth; ++x)
            PutPixel(image, kDebugFontWidth, x, y, 1, 1, 1, 0);
    for (const GlyphDef& def : kGlyphDefs)
        if (def.code != 0) DrawGlyph(image, def, kFontTable.glyphs[def.code - kFontFirstCode]);
}

// --- particle shapes -----------------------------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;

// A value in [0, 1) for a lattice point.
double Hash(int x, int y, int seed) {
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / double(0x1000000);
}

double ValueNoise(double x, double y, int seed) {
    const int ix = (int)std::floor(x), iy = (int)std::floor(y);
    const double fx = x - ix, fy = y - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * sx;
    const double bottom = Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * sx;
    return top + (bottom - top) * sy;
}

// Four octaves of value noise, in [0, 1).
double Turbulence(double x, double y, double frequency, int seed) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += ValueNoise(x * frequency, y * frequency, seed + octave) * amplitude;
        total += amplitude;
        frequency *= 2;
        amplitude *= 0.5;
    }
    return sum / total;
}

double Smooth(double edge0, double edge1, double v) {
    const double t = std::clamp((v - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The star's corners and the snowflake's strokes, worked out once.
struct ShapeTables {
    Point star[10];
    Point snowFrom[30], snowTo[30];
    double snowHalfWidth[30];
    int snowCount = 0;
};

ShapeTables MakeShapeTables() {
    ShapeTables t;
    // Five points, the first straight up; inner radius 0.4 of the outer 0.95.
    for (int i = 0; i < 10; ++i) {
        const double angle = -kPi / 2 + i * kPi / 5, radius = i % 2 == 0 ? 0.95 : 0.4;
        t.star[i] = {radius * std::cos(angle), radius * std::sin(angle)};
    }
    // Six arms, each with two pairs of branches leaning outwards.
    for (int arm = 0; arm < 6; ++arm) {
        const double angle = arm * kPi / 3, c = std::cos(angle), s = std::sin(angle);
        t.snowFrom[t.snowCount] = {0, 0};
        t.snowTo[t.snowCount] = {0.9 * c, 0.9 * s};
        t.snowHalfWidth[t.snowCount++] = 0.06;
        for (double at : {0.45, 0.7}) {
            for (double side : {-1.0, 1.0}) {
                const double branch = angle + side * kPi / 4;
                t.snowFrom[t.snowCount] = {at * c, at * s};
                t.snowTo[t.snowCount] = {at * c + 0.2 * std::cos(branch), at * s + 0.2 * std::sin(branch)};
                t.snowHalfWidth[t.snowCount++] = 0.05;
            }
        }
    }
    return t;
}

bool InStar(const ShapeTables& t, double u, double v) {
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        const Point a = t.star[i], b = t.star[j];
        if ((a.y > v) != (b.y > v) && u < (b.x - a.x) * (v - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Coverage of the snowflake's strokes, fading over one texel (1/32) at
// their edges.
double Snowflake(const ShapeTables& t, double u, double v) {
    if (u * u + v * v > 0.97 * 0.97) return 0.0;
    double coverage = 0.0;
    for (int i = 0; i < t.snowCount; ++i) {
        const double d = SegmentDistance({u, v}, t.snowFrom[i], t.snowTo[i]);
        coverage = std::max(coverage, (t.snowHalfWidth[i] - d) * 32.0 + 0.5);
    }
    return coverage;
}

// The alpha of shape `shape` (0 pixel .. 13 snow) at (u, v), both in [-1, 1].
double ShapeAlpha(const ShapeTables& t, int shape, double u, double v) {
    const double r = std::sqrt(u * u + v * v);
    switch (shape) {
    case 0:
        return std::abs(u) < 0.0625 && std::abs(v) < 0.0625;
    case 1:
        return r < 0.95;
    case 2:
        return std::abs(u) < 0.9 && std::abs(v) < 0.9;
    case 3:
        return std::abs(v) < 0.08 && std::abs(u) < 0.95;
    case 4:
        return InStar(t, u, v);
    case 5:
        return std::abs(r - 0.85) < 0.06;
    case 6:
        return std::max(0.0, 1.0 - std::abs(r - 0.65) / 0.28);
    case 7:
        return r < 0.95 ? std::sqrt(1.0 - (r / 0.95) * (r / 0.95)) : 0.0;
    case 8: {
        const double glow = std::pow(std::max(0.0, 1.0 - r), 3.0);
        const double rays = std::max(0.0, 1.0 - std::abs(u) * 10) * (1 - std::abs(v)) +
                            std::max(0.0, 1.0 - std::abs(v) * 10) * (1 - std::abs(u));
        return glow + rays;
    }
    case 9: {
        const double thin = std::max(0.0, 1.0 - std::abs(u) * 24) * std::pow(1 - std::abs(v), 2.0) +
                            std::max(0.0, 1.0 - std::abs(v) * 24) * std::pow(1 - std::abs(u), 2.0);
        return thin + std::pow(std::max(0.0, 1.0 - r * 4), 2.0);
    }
    case 10:
        return Smooth(0.0, 0.35, (1.0 - r) * (0.55 + 0.9 * Turbulence(u, v, 3.0, 11)) - 0.1);
    case 11:
        return Smooth(0.0, 0.6, (1.0 - r) * (0.4 + 1.2 * Turbulence(u, v, 2.0, 23)) - 0.15);
    case 12:
        return 0.8 * Smooth(0.0, 1.0, (1.0 - r) * (0.3 + 1.1 * Turbulence(u, v, 1.5, 37)));
    case 13:
        return Snowflake(t, u, v);
    default:
        return 0.0;
    }
}

// Hard-edged shapes are sampled 4 x 4 times a pixel; the soft ones (ring to
// smoke) and the snowflake, which fades its own edges, once.
void DrawShape(const ShapeTables& t, unsigned char* pixels, int shape) {
    constexpr int kSize = kRomDiskShapeSize;
    const int samples = shape >= 6 ? 1 : 4;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double alpha = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double u = (x + (sx + 0.5) / samples) / (kSize / 2.0) - 1.0;
                    const double v = (y + (sy + 0.5) / samples) / (kSize / 2.0) - 1.0;
                    alpha += std::clamp(ShapeAlpha(t, shape, u, v), 0.0, 1.0);
                }
            PutPixel(pixels, kSize, x, y, 1, 1, 1, alpha / (samples * samples));
        }
    }
}

// --- cursor ----------------------------------------------------------------------------------------------

constexpr Point kArrow[] = {{1, 1}, {1, 24}, {7, 18.5}, {11.5, 28}, {15, 26.5}, {10.5, 17}, {18, 17}};
constexpr int kArrowCorners = sizeof kArrow / sizeof kArrow[0];

// Distance to the arrow's outline, negative inside.
double ArrowDistance(Point p) {
    bool inside = false;
    double nearest = 1e9;
    for (int i = 0, j = kArrowCorners - 1; i < kArrowCorners; j = i++) {
        const Point a = kArrow[i], b = kArrow[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
        nearest = std::min(nearest, SegmentDistance(p, a, b));
    }
    return inside ? -nearest : nearest;
}

// The cursor as a PNG at `at` (room bytes); its size, 0 when it cannot be made.
int DrawCursor(unsigned char* at, int room) {
    constexpr int kSize = kRomDiskCursorSize, kSamples = 4;
    static unsigned char pixels[kSize * kSize * 4];
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double white = 0, black = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double d = ArrowDistance({x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples});
                    if (d < -1.0)
                        white += 1;
                    else if (d < 0.6)
                        black += 1;
                }
            const double alpha = (white + black) / (kSamples * kSamples);
            const double grey = white + black > 0 ? white / (white + black) : 0;
            PutPixel(pixels, kSize, x, y, grey, grey, grey, alpha);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = (png_alloc_size_t)room;
    if (!png_image_write_to_memory(&image, at, &size, 0, pixels, 0, nullptr)) return 0;
    return (int)size;
}

// --- the table -------------------------------------------------------------------------------------------

struct RomDiskMaker {
    RomDiskMaker() {
        unsigned char* table = g_RomDisk;
        int offset = kTableHeader;
        auto entry = [&](int index, int size) {
            Put32(table + 4 + index * 8, (uint32_t)size);
            Put32(table + 8 + index * 8, (uint32_t)offset);
            offset += size;
        };
        Put32(table, kRomDiskEntries);
        Put32(RawImage(table + offset, 1, 1), 0xFFFFFFFFu);
        entry(0, kWhiteSize);
        const ShapeTables shapes = MakeShapeTables();
        for (int shape = 0; shape < kRomDiskShapeCount; ++shape) {
            DrawShape(shapes, RawImage(table + offset, kRomDiskShapeSize, kRomDiskShapeSize), shape);
            entry(kRomDiskFirstShape + shape, kShapeBytes);
        }
        DrawFont(RawImage(table + offset, kDebugFontWidth, kDebugFontHeight));
        entry(kRomDiskDebugFont, kFontBytes);
        entry(kRomDiskCursor, DrawCursor(table + offset, kRomDiskCapacity - offset));
    }
};

} // namespace

unsigned char g_RomDisk[kRomDiskCapacity];
const FontGlyph (&GeneralFontTable)[kFontGlyphs] = kFontTable.glyphs;

namespace {
RomDiskMaker s_romDiskMaker;
} // namespace
