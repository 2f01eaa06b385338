// The host's window arithmetic without a window system: the fit of the game
// size into a screen, the answer to a user resize, the visible part of a
// rectangle on a screen, quote stripping and the cursor shapes.
#include "engine/host/app/window_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowGeometry, ContentFitsTheVisibleScreen) {
    struct Case {
        const char* name;
        int w, h;
        double visibleW, visibleH, minHeight;
        double fitW, fitH;
    };
    const Case cases[] = {
        {"fits as it is", 640, 480, 1280, 1000, 22, 640, 480},
        {"wider: scaled to the width", 2560, 1440, 1280, 1000, 0, 1280, 720},
        {"taller: scaled to the available height", 800, 1200, 1280, 1022, 22, 800.0 / 1.2, 1000},
        {"both: width first, then height", 4000, 4000, 2000, 1022, 22, 1000, 1000},
        {"no screen: nothing left", 640, 480, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OvSize s = FitContentSize(c.w, c.h, c.visibleW, c.visibleH, c.minHeight);
        EXPECT_NEAR(s.width, c.fitW, 1e-3);
        EXPECT_NEAR(s.height, c.fitH, 1e-3);
    }
}

TEST(WindowGeometry, UserResizeKeepsTheLimits) {
    struct Case {
        const char* name;
        bool follow;
        int minW, minH, maxW, maxH;
        OvSize proposed, expected;
    };
    const OvSize frame{800, 622}, content{800, 600}; // a 22-point title bar
    const Case cases[] = {
        {"no limits (-1) accept the proposal", true, -1, -1, -1, -1, {300, 200}, {300, 200}},
        {"a maximum of 0 is no limit either", true, -1, -1, 0, 0, {3000, 2000}, {3000, 2000}},
        {"raised to the minimum plus the border", true, 400, 300, -1, -1, {300, 200}, {400, 322}},
        {"lowered to the maximum plus the border", true, -1, -1, 1000, 700, {1200, 900}, {1000, 722}},
        {"only the component that has a maximum", true, -1, -1, 1000, -1, {1200, 900}, {1000, 900}},
        {"not resizable: the frame stays", false, -1, -1, -1, -1, {300, 200}, frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OvSize s = WindowResizeAnswer(c.proposed, frame, content, c.follow, c.minW, c.minH, c.maxW, c.maxH);
        EXPECT_EQ(s.width, c.expected.width);
        EXPECT_EQ(s.height, c.expected.height);
    }
}

TEST(WindowGeometry, VisibleRectOfAScreen) {
    struct Case {
        const char* name;
        double left, top, right, bottom;
        std::vector<double> visible;
    };
    // A 1280 x 1024 screen to the right of the first one.
    const Case cases[] = {
        {"inside", 1400, 100, 1500, 200, {1400, 100, 1500, 200}},
        {"across the left edge", 1000, -50, 1500, 200, {1280, 0, 1500, 200}},
        {"touching the left edge only", 0, 0, 1280, 1024, {0, 0, 0, 0}},
        {"touching the bottom edge only", 1300, 1024, 1400, 1100, {0, 0, 0, 0}},
        {"elsewhere", 0, 2000, 100, 2100, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double r[8];
        VisibleRectRecord(r, 1280, 0, 1280, 1024, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(std::vector<double>(r, r + 4), c.visible);
        EXPECT_EQ(std::vector<double>(r + 4, r + 8), (std::vector<double>{1280, 0, 2560, 1024}));
    }
}

TEST(WindowGeometry, EnclosingQuotesAreStripped) {
    const std::pair<std::string, std::string> cases[] = {
        {"\"My Game\"", "My Game"},
        {"\"", ""},                 // only a quote
        {"My Game\"", "My Game\""}, // no leading quote: kept as it is
        {"\"My Game", "My Gam"},    // only a leading quote: the last character goes too
        {"", ""},
        {"\"" + std::string(5000, 'n') + "\"", std::string(5000, 'n')}, // any length
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in.substr(0, 20));
        std::vector<char> buffer(in.size() + 1, '?');
        RemoveBeginingAndEndQuotes(in.c_str(), buffer.data());
        EXPECT_EQ(std::string(buffer.data()), out);
    }
}

TEST(WindowGeometry, CursorShapesOfTheEngineCodes) {
    const std::pair<int, CursorShape> cases[] = {
        {-21, CursorShape::PointingHand},
        {-12, CursorShape::PointingHand},
        {-9, CursorShape::ResizeLeftRight},
        {-7, CursorShape::ResizeUpDown},
        {-4, CursorShape::IBeam},
        {-3, CursorShape::Crosshair},
        {0, CursorShape::Arrow},
        {-1, CursorShape::Arrow},
        {-22, CursorShape::Arrow},
    };
    for (const auto& [code, shape] : cases)
        EXPECT_EQ(CursorShapeFor(code), shape) << code;
}

} // namespace
