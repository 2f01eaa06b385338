// The in-view message window: a message with up to three buttons, or a text
// entry with one, that the engine draws into the game view itself while the
// game is paused; and the high-score name entry. The delegate's methods
// (app_delegate.h) do the work; the C entry points below forward to them.
//
// While the window is up (the record's `active`), the game is paused
// (Run_Paused) and every host step draws one frame of the window instead of
// its state's work (performMessageStep). Message_ShowMessage and
// Message_GetString wait for the answer in a loop of their own that draws a
// frame every 0.05 s and handles the window's events; the text-input panel
// (DisplayMessageView, message_windows.h) opens a text entry without waiting.
// Under "-headless", or without a view to draw into, nothing is shown and
// nothing waits: the message is logged and answered at once, a text entry
// answers its default text.
//
// Layout, from the view's render size W x H (single precision) and the
// window rectangle (x, y, w, h), default (W/4, H/4, W/2, H/2), each stored
// component that is not 0 replacing its default:
//   background  the background's image stretched over the rectangle, else a
//               grey (128) rectangle
//   message     black, line separation 20, centred on the rectangle inset by
//               30 horizontally and 50 vertically, at its top, wrapped to
//               the inset width; at most 249 bytes
//   text entry  (kind 1) a light grey (192) field from x + 40 to x + w - 40,
//               20 high, its top 10 above the vertical centre; the text
//               (at most 249 bytes) from 10 right of its left edge, wrapped
//               to w - 100; a caret 2 x 16 after it on every third frame
//   buttons     n labelled buttons (at least 1 for the layout), gap w / 4
//               for one and w / (n + 1) otherwise, width the button sprite's,
//               else w - 2 * gap for one and 3/4 of the gap for two or three
//               (the gap then spaces their centres), height the sprite's or
//               20, tops at
//               y + h - 20 - height; button i centred at 3w/4 for a text entry,
//               else w/2, w/3 * (i + 1) or w/4 * (i + 1) for 1, 2 or 3
//               buttons (integers, w truncated)
// A button is pressed when the mouse button goes up inside it after having
// been down in its previous frame (each slot keeps its own was-down); return
// ends a text entry. Either ends the window and clears the view's keys.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class CBackground;
class CSprite;

// The rectangle of the window or of one of its parts, in render pixels.
struct MessageWindowRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// One of the window's three buttons; it exists when its label is not empty.
struct MessageWindowButton {
    bool wasDown = false; // a mouse button was down in the button's previous frame
    std::string label;
};

// The delegate's in-view message window record.
struct MessageWindowRecord {
    bool active = false;  // message-window mode is on
    int32_t kind = 0;     // 0 message, 1 text entry
    int32_t x = 0, y = 0; // top-left in render pixels; 0: the default
    int32_t w = 0, h = 0; // size; 0: the default
    CBackground* background = nullptr;
    std::string message;
    std::string text; // the text being entered (kind 1)
    CSprite* buttonSprite = nullptr;
    MessageWindowButton buttons[3];

    int32_t frame = 0;         // frames drawn in this mode (the caret's counter)
    int32_t pressed = -1;      // slot of the button that ended the window, else -1
    bool answersInput = false; // the text-input panel's answer goes to the dialog layer
};

// Draw limits of the texts, in bytes (cut at a character boundary).
constexpr size_t kMessageTextMax = 249;
constexpr size_t kMessageLabelMax = 99;

// C entry points of the window (each forwards to the running delegate).
// The message window; answers 0. While the game is not running (quitting) it
// logs "Messages are disabled whilst game is quitting on Mac (<text>)"
// instead and answers 0.
int Message_ShowMessage(const char* text, const char* but1, const char* but2, const char* but3);
// The text entry with the caption as its message and def as its text; the
// entered text is copied into out, cut at a character boundary to fit
// capacity bytes with its terminating 0 (nothing for a null out or a
// capacity below 1).
void Message_GetString(const char* caption, const char* def, char* out, int capacity);
void Message_SetBackground(CBackground* background);
void Message_SetButtonSprite(CSprite* sprite);

// The high-score entry's frame bracket (the delegate's beginFrame and
// endFrame) and its keys: every key code 28 to 127 with a down edge in the
// host's key array has its edge cleared; 46 removes the last character of the
// engine's typed text (_IO_InputString), any other appends the key code as a
// character while the text has at most 1023 characters.
void beginFrameHighScore();
void endFrameHighScore();
void processHighScoreChars();

// The first bytes of text, at most maxBytes, not ending inside a UTF-8
// character.
std::string CutUtf8(const std::string& text, size_t maxBytes);
