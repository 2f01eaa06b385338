// A writer-made bytecode game that draws text, run by velmora: an "O" in the
// default font (draw_text_ext_colour) and an "O" of a font from the game's
// FONT chunk twice its size (draw_text_transformed); the third step saves the
// screen (screen_save) and ends the game. The saved screen shows both as
// glyphs: rings whose insides are the room's colour, not filled boxes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <png.h>

#include "tests/runner/frame/e2e_run.h"

namespace {

namespace fs = std::filesystem;

// The font page: 16 x 16, a white ring 8 wide and 10 high at (1, 1), the
// rest transparent, written as a PNG file.
bool WriteRingPage(const fs::path& path) {
    std::vector<uint8_t> rgba(16 * 16 * 4, 0);
    for (int y = 1; y <= 10; ++y)
        for (int x = 1; x <= 8; ++x)
            if (x == 1 || x == 8 || y == 1 || y == 10) {
                uint8_t* p = &rgba[(size_t)(y * 16 + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 16;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// Bytecode pushing an integer argument, and calling a builtin with arguments
// given first to last (they go on the stack last first).
std::string Int(int n) {
    return "push.i " + std::to_string(n) + "\\nconv.i.v\\n";
}
std::string Text(const char* s) {
    return std::string("push.s \\\"") + s + "\\\"\\nconv.s.v\\n";
}
std::string Call(const char* fn, const std::vector<std::string>& args) {
    std::string out;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        out += *it;
    return out + "call.i " + fn + ", " + std::to_string(args.size()) + "\\npopz.v\\n";
}

std::string Description() {
    const int white = 0xFFFFFF;
    const std::string draw =
        Call("draw_set_font", {Int(-1)}) + Call("draw_set_colour", {Int(white)}) +
        Call("draw_text_ext_colour", {Int(4), Int(4), Text("O"), Int(-1), Int(-1), Int(white), Int(white),
                                      Int(white), Int(white), Int(1)}) +
        Call("draw_set_font", {Int(0)}) +
        Call("draw_text_transformed", {Int(40), Int(4), Text("O"), Int(2), Int(2), Int(0)}) + "exit\\n";
    const std::string step = "push.v self.steps\\npush.i 1\\nadd.i.v\\npop.v.v self.steps\\n"
                             "push.v self.steps\\npush.i 3\\ncmp.i.v ge\\nbf done\\n" +
                             Call("screen_save", {Text("shot.png")}) + Call("game_end", {Int(0)}) +
                             "done:\\nexit\\n";
    // One code entry per event of obj_writer: create, step, draw.
    std::string code;
    const std::pair<const char*, std::string> events[] = {
        {"Create_0", "push.i 0\\npop.v.i self.steps\\nexit\\n"}, {"Step_0", step}, {"Draw_0", draw}};
    for (const auto& [event, assembly] : events)
        code += std::string(code.empty() ? "" : ", ") + R"({"name": "frl_Object_obj_writer_)" + event +
                R"(", "locals": 0, "args": 0, "asm": ")" + assembly + "\"}";
    return R"({
  "header": {"version": 15, "generation": 2, "name": "TextGame", "width": 64, "height": 48, "room_order": [0],
             "last_instance_id": 100001, "game_speed": 60},
  "texture_pages": [{"width": 16, "height": 16, "data_file": "ring.png"}],
  "texture_page_entries": [{"x": 0, "y": 0, "w": 16, "h": 16, "cropw": 16, "croph": 16, "ow": 16, "oh": 16,
                            "page": 0, "label": "ring"}],
  "fonts": [{"name": "fnt_ring", "face": "Ring", "size": 10, "range": 32, "last": 127, "entry": "ring",
             "glyphs": [{"char": 79, "x": 1, "y": 1, "w": 8, "h": 10, "shift": 10, "offset": 0}]}],
  "objects": [{"name": "obj_writer", "sprite": -1, "event_type_count": 15,
               "events": [{"type": 0, "number": 0, "code_index": 0}, {"type": 3, "number": 0, "code_index": 1},
                          {"type": 8, "number": 0, "code_index": 2}]}],
  "code": [)" +
           code + R"(],
  "rooms": [{"name": "rm_text", "width": 64, "height": 48, "speed": 60,
             "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}],
             "layers": [{"name": "Instances", "id": 1, "type": "instances", "depth": 0,
                         "instances": [100001]}]}]
})";
}

struct Box {
    int left = 1000, top = 1000, right = -1, bottom = -1;
};

TEST(TextEndToEnd, DefaultAndDataFontsDrawGlyphsInVelmora) {
    const fs::path dir = fs::temp_directory_path() / ("farolt_text_e2e_" + std::to_string(getpid()));
    fs::create_directories(dir);
    ASSERT_TRUE(WriteRingPage(dir / "ring.png"));
    std::ofstream(dir / "text.json") << Description();
    e2e::RunResult made = e2e::RunIn(dir, {FAROLT_MKGAMEDATA_EXE, (dir / "text.json").string(), "text.win"});
    ASSERT_EQ(made.status, 0) << made.all;

    e2e::RunResult r =
        e2e::RunWithDataHome(dir, dir / "data", {FAROLT_VELMORA_EXE, "-headless", "-game", "text.win"});
    EXPECT_EQ(r.status, 0) << r.all;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const fs::path shot = dir / "data" / "velmora" / "shot.png";
    ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str())) << shot << "\n" << r.all;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 48u);
    auto grey = [&](int x, int y) { return (int)pixels[((size_t)y * image.width + (size_t)x) * 4 + 1]; };
    // The box of the bright (glyph) pixels within columns from..to.
    auto brightBox = [&](int from, int to) {
        Box b;
        for (int y = 0; y < 48; ++y)
            for (int x = from; x < to; ++x)
                if (grey(x, y) > 230) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    };
    const int background = grey(62, 46);
    EXPECT_EQ(background, 192);

    const Box def = brightBox(0, 32);
    EXPECT_GE(def.right - def.left, 5) << "the default font's O";
    EXPECT_GE(def.bottom - def.top, 5);
    EXPECT_EQ(grey((def.left + def.right) / 2, (def.top + def.bottom) / 2), background) << "inside the O";

    // The ring at twice its size: 16 x 20 pixels from (40, 4).
    const Box ring = brightBox(32, 64);
    EXPECT_EQ(ring.left, 40);
    EXPECT_EQ(ring.top, 4);
    EXPECT_EQ(ring.right, 55);
    EXPECT_EQ(ring.bottom, 23);
    EXPECT_EQ(grey(47, 13), background) << "inside the ring";
    fs::remove_all(dir);
}

} // namespace
