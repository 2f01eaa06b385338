// The fixed key tables: SDL scancode -> platform key code -> engine key code.
#include "engine/host/input/key_table.h"

#include <SDL_scancode.h>

namespace {

struct KeyPair {
    int from, to;
};

// SDL scancode -> platform key code, by the key's place on the keyboard.
// clang-format off
constexpr KeyPair kScancodes[] = {
    // letters
    {SDL_SCANCODE_A, 0}, {SDL_SCANCODE_S, 1}, {SDL_SCANCODE_D, 2}, {SDL_SCANCODE_F, 3}, {SDL_SCANCODE_H, 4},
    {SDL_SCANCODE_G, 5}, {SDL_SCANCODE_Z, 6}, {SDL_SCANCODE_X, 7}, {SDL_SCANCODE_C, 8}, {SDL_SCANCODE_V, 9},
    {SDL_SCANCODE_NONUSBACKSLASH, 10}, {SDL_SCANCODE_B, 11}, {SDL_SCANCODE_Q, 12}, {SDL_SCANCODE_W, 13},
    {SDL_SCANCODE_E, 14}, {SDL_SCANCODE_R, 15}, {SDL_SCANCODE_Y, 16}, {SDL_SCANCODE_T, 17},
    {SDL_SCANCODE_O, 31}, {SDL_SCANCODE_U, 32}, {SDL_SCANCODE_I, 34}, {SDL_SCANCODE_P, 35},
    {SDL_SCANCODE_L, 37}, {SDL_SCANCODE_J, 38}, {SDL_SCANCODE_K, 40}, {SDL_SCANCODE_N, 45},
    {SDL_SCANCODE_M, 46},
    // digits
    {SDL_SCANCODE_1, 18}, {SDL_SCANCODE_2, 19}, {SDL_SCANCODE_3, 20}, {SDL_SCANCODE_4, 21},
    {SDL_SCANCODE_6, 22}, {SDL_SCANCODE_5, 23}, {SDL_SCANCODE_9, 25}, {SDL_SCANCODE_7, 26},
    {SDL_SCANCODE_8, 28}, {SDL_SCANCODE_0, 29},
    // punctuation
    {SDL_SCANCODE_EQUALS, 24}, {SDL_SCANCODE_MINUS, 27}, {SDL_SCANCODE_RIGHTBRACKET, 30},
    {SDL_SCANCODE_LEFTBRACKET, 33}, {SDL_SCANCODE_APOSTROPHE, 39}, {SDL_SCANCODE_SEMICOLON, 41},
    {SDL_SCANCODE_BACKSLASH, 42}, {SDL_SCANCODE_COMMA, 43}, {SDL_SCANCODE_SLASH, 44}, {SDL_SCANCODE_PERIOD, 47},
    {SDL_SCANCODE_GRAVE, 50},
    // editing
    {SDL_SCANCODE_RETURN, 36}, {SDL_SCANCODE_TAB, 48}, {SDL_SCANCODE_SPACE, 49}, {SDL_SCANCODE_BACKSPACE, 51},
    {SDL_SCANCODE_ESCAPE, 53}, {SDL_SCANCODE_INSERT, 114}, {SDL_SCANCODE_HELP, 114}, {SDL_SCANCODE_DELETE, 117},
    // modifiers
    {SDL_SCANCODE_RGUI, 54}, {SDL_SCANCODE_LGUI, 55}, {SDL_SCANCODE_LSHIFT, 56}, {SDL_SCANCODE_CAPSLOCK, 57},
    {SDL_SCANCODE_LALT, 58}, {SDL_SCANCODE_LCTRL, 59}, {SDL_SCANCODE_RSHIFT, 60}, {SDL_SCANCODE_RALT, 61},
    {SDL_SCANCODE_RCTRL, 62},
    // keypad
    {SDL_SCANCODE_KP_PERIOD, 65}, {SDL_SCANCODE_KP_MULTIPLY, 67}, {SDL_SCANCODE_KP_PLUS, 69},
    {SDL_SCANCODE_NUMLOCKCLEAR, 71}, {SDL_SCANCODE_KP_DIVIDE, 75}, {SDL_SCANCODE_KP_ENTER, 76},
    {SDL_SCANCODE_KP_MINUS, 78}, {SDL_SCANCODE_KP_EQUALS, 81}, {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_1, 83},
    {SDL_SCANCODE_KP_2, 84}, {SDL_SCANCODE_KP_3, 85}, {SDL_SCANCODE_KP_4, 86}, {SDL_SCANCODE_KP_5, 87},
    {SDL_SCANCODE_KP_6, 88}, {SDL_SCANCODE_KP_7, 89}, {SDL_SCANCODE_KP_8, 91}, {SDL_SCANCODE_KP_9, 92},
    {SDL_SCANCODE_KP_COMMA, 95},
    // function keys (PrintScreen, ScrollLock and Pause sit where F13 to F15 are)
    {SDL_SCANCODE_F1, 122}, {SDL_SCANCODE_F2, 120}, {SDL_SCANCODE_F3, 99}, {SDL_SCANCODE_F4, 118},
    {SDL_SCANCODE_F5, 96}, {SDL_SCANCODE_F6, 97}, {SDL_SCANCODE_F7, 98}, {SDL_SCANCODE_F8, 100},
    {SDL_SCANCODE_F9, 101}, {SDL_SCANCODE_F10, 109}, {SDL_SCANCODE_F11, 103}, {SDL_SCANCODE_F12, 111},
    {SDL_SCANCODE_F13, 105}, {SDL_SCANCODE_PRINTSCREEN, 105}, {SDL_SCANCODE_F14, 107},
    {SDL_SCANCODE_SCROLLLOCK, 107}, {SDL_SCANCODE_F15, 113}, {SDL_SCANCODE_PAUSE, 113}, {SDL_SCANCODE_F16, 106},
    {SDL_SCANCODE_F17, 64}, {SDL_SCANCODE_F18, 79}, {SDL_SCANCODE_F19, 80}, {SDL_SCANCODE_F20, 90},
    // navigation
    {SDL_SCANCODE_HOME, 115}, {SDL_SCANCODE_PAGEUP, 116}, {SDL_SCANCODE_END, 119}, {SDL_SCANCODE_PAGEDOWN, 121},
    {SDL_SCANCODE_LEFT, 123}, {SDL_SCANCODE_RIGHT, 124}, {SDL_SCANCODE_DOWN, 125}, {SDL_SCANCODE_UP, 126},
    // media and language keys
    {SDL_SCANCODE_VOLUMEUP, 72}, {SDL_SCANCODE_VOLUMEDOWN, 73}, {SDL_SCANCODE_MUTE, 74},
    {SDL_SCANCODE_INTERNATIONAL3, 93}, {SDL_SCANCODE_INTERNATIONAL1, 94}, {SDL_SCANCODE_LANG2, 102},
    {SDL_SCANCODE_LANG1, 104}, {SDL_SCANCODE_APPLICATION, 110},
};
// clang-format on

// Platform key code -> engine key code, applied over the simple table in
// this order.
// clang-format off
constexpr KeyPair kEngineKeys[] = {
    // letters
    {0, 65}, {1, 83}, {2, 68}, {3, 70}, {4, 72}, {5, 71}, {6, 90}, {7, 88}, {8, 67}, {9, 86}, {11, 66},
    {12, 81}, {13, 87}, {14, 69}, {15, 82}, {16, 89}, {17, 84}, {31, 79}, {32, 85}, {34, 73}, {35, 80},
    {37, 76}, {38, 74}, {40, 75}, {45, 78}, {46, 77},
    // digits
    {18, 49}, {19, 50}, {20, 51}, {21, 52}, {22, 54}, {23, 53}, {25, 57}, {26, 55}, {28, 56}, {29, 48},
    // punctuation
    {27, 109}, {30, 221}, {33, 219}, {39, 222}, {41, 186}, {42, 220}, {43, 188}, {44, 191}, {47, 190},
    // editing
    {36, 13}, {48, 9}, {49, 32}, {51, 8}, {53, 27}, {114, 45}, {117, 46},
    // keypad
    {65, 110}, {67, 106}, {69, 107}, {75, 111}, {76, 13}, {78, 109}, {82, 96}, {83, 97}, {84, 98}, {85, 99},
    {86, 100}, {87, 101}, {88, 102}, {89, 103}, {91, 104}, {92, 105},
    // function keys
    {122, 112}, {120, 113}, {99, 114}, {118, 115}, {96, 116}, {97, 117}, {98, 118}, {100, 119}, {101, 120},
    {109, 121}, {103, 128}, {111, 129},
    // navigation
    {115, 36}, {116, 33}, {119, 35}, {121, 34}, {123, 37}, {124, 39}, {125, 40}, {126, 38},
};
// clang-format on

struct ScancodeTable {
    int map[SDL_NUM_SCANCODES];
    constexpr ScancodeTable() : map() {
        for (int& entry : map)
            entry = -1;
        for (const KeyPair& pair : kScancodes)
            map[pair.from] = pair.to;
    }
};
constexpr ScancodeTable kScancodeTable;

} // namespace

int SDLScancodeToPlatformKey(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return -1;
    return kScancodeTable.map[scancode];
}

bool IsModifierPlatformKey(int platformCode) {
    return platformCode >= kPlatformKeyRightCommand && platformCode <= kPlatformKeyFunction;
}

void createSimpleKeyLookUps(int* table) {
    for (int code = 0; code < 256; ++code)
        table[code] = code >= 97 && code <= 122 ? code - 32 : code;
}

void createVKeyLookUps(int* table) {
    createSimpleKeyLookUps(table);
    for (const KeyPair& pair : kEngineKeys)
        table[pair.from] = pair.to;
}

int getVirtualKeyEquivalent(int code) {
    static const struct Table {
        int map[256];
        Table() { createVKeyLookUps(map); }
    } table;
    if (code < 0 || code > 255) return -1;
    return table.map[code];
}
