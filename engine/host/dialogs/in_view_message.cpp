// The in-view message window and the high-score entry: the delegate's
// methods and their C entry points.
#include "engine/host/dialogs/in_view_message.h"

#include <algorithm>

#include "engine/graphics/display_state.h"
#include "engine/graphics/draw_primitives.h"
#include "engine/graphics/sprite/sprite.h"
#include "engine/graphics/text_draw.h"
#include "engine/graphics/texture_draw.h"
#include "engine/host/app/app_delegate.h"
#include "engine/host/input/host_input.h"
#include "engine/host/input/io_state.h"
#include "engine/host/view/gl_view.h"
#include "engine/render/background.h"
#include "engine/runner/frame/frame_loop.h"
#include "engine/script/code/options.h"
#include "engine/script/object/object_base.h"
#include "engine/support/console.h"
#include "engine/support/run_globals.h"
#include "engine/support/threads/timing.h"
#include "engine/world/input_query.h"

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0x808080;       // (128, 128, 128): the window without a background
constexpr uint32_t kLightGrey = 0xC0C0C0;  // (192, 192, 192): the text field, a pressed button
constexpr uint32_t kHoverBlue = 0xFFC0C0;  // (192, 192, 255): a hovered button
constexpr uint32_t kButtonGrey = 0x404040; // (64, 64, 64)

// The loop's pause between frames: 0.05 s taken in single precision.
const int64_t kMessageLoopSleep = (int64_t)((double)0.05f * 1000000.0);
// Characters of the engine's typed text (_IO_InputString) the high-score entry fills.
constexpr int kHighScoreTextMax = 1023;
// The text entry's keys.
constexpr int kKeyReturn = 13;
constexpr int kKeyDelete = 46;

void FilledRectangle(float x1, float y1, float x2, float y2, uint32_t colour) {
    GR_Draw_Rectangle_Ext(x1, y1, x2, y2, colour, colour, colour, colour, false);
}

// Keeps the game's draw colour, alpha and text alignment across the window's
// drawing, which sets its own.
class DrawStateKeeper {
public:
    DrawStateKeeper() : m_colour(Draw_Color), m_halign(GR_Text_Get_HAlign()) {}
    ~DrawStateKeeper() {
        GR_Text_Set_HAlign(m_halign);
        OvFRL_draw_set_alpha((float)((m_colour >> 24) & 0xFF) / 255.0f);
        OvFRL_draw_set_colour(m_colour & 0xFFFFFF);
    }
    DrawStateKeeper(const DrawStateKeeper&) = delete;
    DrawStateKeeper& operator=(const DrawStateKeeper&) = delete;

private:
    uint32_t m_colour;
    int m_halign;
};

bool CanShowInView(const Mac_RunnerAppDelegate& d) {
    return !g_fHeadless && d.glView != nullptr;
}

// Takes a down edge of the host's key array (the engine's poll does not run
// while the window is up, so an edge left set would count on every frame).
bool TakeEdge(int key) {
    if (g_mac_keysDownEdge[key] == 0) return false;
    g_mac_keysDownEdge[key] = 0;
    return true;
}

} // namespace

std::string CutUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && ((unsigned char)text[end] & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// --- mode and the texts ------------------------------------------------------------

void Mac_RunnerAppDelegate::enterMessageWindowMode(int kind) {
    windowMessage.kind = kind;
    windowMessage.active = true;
    windowMessage.frame = 0;
    windowMessage.pressed = -1;
    Run_Paused = true;
}

void Mac_RunnerAppDelegate::exitMessageWindowMode() {
    windowMessage.active = false;
    Run_Paused = false;
}

void Mac_RunnerAppDelegate::releaseOldMessageData() {
    windowMessage.message.clear();
    windowMessage.text.clear();
    for (MessageWindowButton& b : windowMessage.buttons)
        b.label.clear();
    windowMessage.answersInput = false;
}

// Draws a frame every 0.05 s until a button or return ends the window; a quit
// request ends it as well, so that the shutdown can run.
static void RunMessageLoop(Mac_RunnerAppDelegate& d) {
    while (d.windowMessage.active) {
        Timing_Sleep(kMessageLoopSleep, false);
        d.pumpEvents();
        if (d.quitRequested) {
            d.exitMessageWindowMode();
            break;
        }
        d.performMessageStep();
    }
}

void Mac_RunnerAppDelegate::showMessageWindow() {
    enterMessageWindowMode(0);
    if (!CanShowInView(*this)) {
        rel_csol.Output("Message: %s\n", windowMessage.message.c_str());
        exitMessageWindowMode();
        return;
    }
    RunMessageLoop(*this);
}

void Mac_RunnerAppDelegate::showGetStringWindow() {
    enterMessageWindowMode(1);
    if (!CanShowInView(*this)) {
        rel_csol.Output("Get string: %s (answered \"%s\")\n", windowMessage.message.c_str(),
                        windowMessage.text.c_str());
        exitMessageWindowMode();
        return;
    }
    RunMessageLoop(*this);
    rel_csol.Output("Exiting message loop\n");
}

int Mac_RunnerAppDelegate::Message_ShowMessage(const char* text, const char* but1, const char* but2,
                                               const char* but3) {
    releaseOldMessageData();
    windowMessage.message = text != nullptr ? text : "";
    const char* labels[3] = {but1, but2, but3};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        windowMessage.buttons[i].label = labels[i] != nullptr ? labels[i] : "";
        any = any || !windowMessage.buttons[i].label.empty();
    }
    // A window without a labelled button could never be closed: it gets one.
    if (!any) windowMessage.buttons[0].label = "Ok";
    showMessageWindow();
    return 0;
}

std::string Mac_RunnerAppDelegate::Message_GetString(const char* caption, const char* def) {
    releaseOldMessageData();
    windowMessage.message = caption != nullptr ? caption : "";
    windowMessage.buttons[0].label = "Ok";
    windowMessage.text = def != nullptr ? def : "";
    showGetStringWindow();
    return windowMessage.text;
}

void Mac_RunnerAppDelegate::Message_SetBackground(CBackground* background) {
    windowMessage.background = background;
}

void Mac_RunnerAppDelegate::Message_SetButtonSprite(CSprite* sprite) {
    windowMessage.buttonSprite = sprite;
}

void Mac_RunnerAppDelegate::openInputPanel(const char* label, const char* text) {
    if (!CanShowInView(*this)) {
        rel_csol.Output("Get string: %s (answered \"%s\")\n", label != nullptr ? label : "",
                        text != nullptr ? text : "");
        InputQueryHandleReturn(text != nullptr ? text : "");
        return;
    }
    releaseOldMessageData();
    windowMessage.message = label != nullptr ? label : "";
    windowMessage.text = text != nullptr ? text : "";
    windowMessage.buttons[0].label = "Ok";
    windowMessage.answersInput = true;
    enterMessageWindowMode(1);
}

// --- layout ------------------------------------------------------------------------

MessageWindowRect Mac_RunnerAppDelegate::getMesageWindowRect() const {
    const float W = (float)GR_Window_Get_Width();
    const float H = (float)GR_Window_Get_Height();
    MessageWindowRect r{W / 4.0f, H / 4.0f, W / 2.0f, H / 2.0f};
    if (windowMessage.x != 0) r.x = (float)windowMessage.x;
    if (windowMessage.y != 0) r.y = (float)windowMessage.y;
    if (windowMessage.w != 0) r.w = (float)windowMessage.w;
    if (windowMessage.h != 0) r.h = (float)windowMessage.h;
    return r;
}

int Mac_RunnerAppDelegate::messageGetInterButtonDist(int buttons, int width) const {
    return buttons <= 1 ? width / 4 : width / (buttons + 1);
}

int Mac_RunnerAppDelegate::messageGetButtonWidth(int buttons, int width, int spacing) const {
    if (windowMessage.buttonSprite != nullptr) return windowMessage.buttonSprite->i_width;
    if (buttons <= 1) return width - 2 * spacing;
    // With two or three buttons the spacing is the distance between their
    // centres, and (width - (n + 1) * spacing) / n would leave them no width.
    return spacing * 3 / 4;
}

int Mac_RunnerAppDelegate::messageGetButtonHeight() const {
    return windowMessage.buttonSprite != nullptr ? windowMessage.buttonSprite->i_height : 20;
}

int Mac_RunnerAppDelegate::messageGetButtonCentreX(int index, int buttons, int width) const {
    if (windowMessage.kind == 1) return width * 3 / 4;
    if (buttons <= 1) return width / 2;
    if (buttons == 2) return width / 3 * (index + 1);
    return width / 4 * (index + 1);
}

// --- drawing -----------------------------------------------------------------------

void Mac_RunnerAppDelegate::messageRenderBackground(const MessageWindowRect& r) {
    CBackground* background = windowMessage.background;
    if (background == nullptr) {
        FilledRectangle(r.x, r.y, r.x + r.w, r.y + r.h, kGrey);
        return;
    }
    OvTPageEntry* entry = background->GetTexture();
    if (entry == nullptr || background->GetWidth() <= 0 || background->GetHeight() <= 0) return;
    GR_Texture_Draw(entry, 0.0f, 0.0f, r.x, r.y, r.w / (float)background->GetWidth(),
                    r.h / (float)background->GetHeight(), 0.0f, kWhite, 1.0f);
}

void Mac_RunnerAppDelegate::messageRenderMessage(const MessageWindowRect& r) {
    const MessageWindowRect inset{r.x + 30.0f, r.y + 50.0f, r.w - 60.0f, r.h - 100.0f};
    OvFRL_draw_set_colour(kBlack);
    GR_Text_Set_HAlign(1);
    GR_Text_Draw(inset.x + inset.w / 2.0f, inset.y, CutUtf8(windowMessage.message, kMessageTextMax).c_str(),
                 20, (int)inset.w);
}

void Mac_RunnerAppDelegate::messageRenderGetString(const MessageWindowRect& r) {
    const float top = r.y + r.h / 2.0f - 10.0f;
    FilledRectangle(r.x + 40.0f, top, r.x + r.w - 40.0f, top + 20.0f, kLightGrey);
    const std::string text = CutUtf8(windowMessage.text, kMessageTextMax);
    const float left = r.x + 40.0f + 10.0f;
    const int wrap = (int)(r.w - 100.0f);
    OvFRL_draw_set_colour(kBlack);
    GR_Text_Set_HAlign(0);
    GR_Text_Draw(left, top, text.c_str(), 20, wrap);
    if (windowMessage.frame % 3 == 0) {
        const float caret = left + GR_Text_Width(text.c_str(), 20, wrap);
        FilledRectangle(caret, top + 2.0f, caret + 2.0f, top + 2.0f + 16.0f, kBlack);
    }
}

bool Mac_RunnerAppDelegate::messageUpdateGetStringChars() {
    std::string& text = windowMessage.text;
    if (TakeEdge(kKeyDelete) && !text.empty()) text.pop_back();
    for (int k = 'A'; k <= 'Z'; ++k)
        if (TakeEdge(k)) text += (char)k;
    for (int k = '0'; k <= '9'; ++k)
        if (TakeEdge(k)) text += (char)k;
    if (TakeEdge(' ')) text += ' ';
    return TakeEdge(kKeyReturn);
}

bool Mac_RunnerAppDelegate::messageRenderButton(int slot, const MessageWindowRect& b) {
    MessageWindowButton& button = windowMessage.buttons[slot];
    const bool down = g_DoMouseButton != 0;
    const float mx = (float)g_MouseX, my = (float)g_MouseY;
    const bool inside = mx >= b.x && mx < b.x + b.w && my >= b.y && my < b.y + b.h;
    if (CSprite* sprite = windowMessage.buttonSprite) {
        int frame = inside ? (down ? 2 : 1) : 0;
        if (frame >= sprite->i_numFrames) frame = 0;
        sprite->DrawStretched(frame, b.x, b.y, b.w, b.h, kWhite, 1.0f);
    } else {
        FilledRectangle(b.x, b.y, b.x + b.w, b.y + b.h,
                        inside ? (down ? kLightGrey : kHoverBlue) : kButtonGrey);
        GR_Draw_Rectangle_Ext(b.x, b.y, b.x + b.w, b.y + b.h, kBlack, kBlack, kBlack, kBlack, true);
    }
    OvFRL_draw_set_colour(kBlack);
    GR_Text_Set_HAlign(1);
    GR_Text_Draw(b.x + b.w / 2.0f, b.y, CutUtf8(button.label, kMessageLabelMax).c_str(), 10, (int)b.w);
    const bool pressed = !down && button.wasDown && inside;
    button.wasDown = down;
    return pressed;
}

bool Mac_RunnerAppDelegate::messageRenderButtons(const MessageWindowRect& r) {
    int labelled = 0;
    for (const MessageWindowButton& b : windowMessage.buttons)
        if (!b.label.empty()) ++labelled;
    const int n = std::max(labelled, 1);
    const int width = (int)r.w;
    const int gap = messageGetInterButtonDist(n, width);
    const int bw = messageGetButtonWidth(n, width, gap);
    const int bh = messageGetButtonHeight();
    const float top = r.y + r.h - 20.0f - (float)bh;
    bool pressed = false;
    int index = 0; // place in the layout; the slot keeps its own record
    for (int slot = 0; slot < 3; ++slot) {
        if (windowMessage.buttons[slot].label.empty()) continue;
        const float left = r.x + (float)(messageGetButtonCentreX(index, n, width) - bw / 2);
        if (messageRenderButton(slot, {left, top, (float)bw, (float)bh}) && !pressed) {
            pressed = true;
            windowMessage.pressed = slot;
        }
        ++index;
    }
    return pressed;
}

void Mac_RunnerAppDelegate::updateRenderMessageWindow() {
    if (!windowMessage.active) return;
    bool done = false;
    {
        DrawStateKeeper keep;
        const MessageWindowRect rect = getMesageWindowRect();
        OvFRL_draw_set_alpha(1.0f);
        messageRenderBackground(rect);
        messageRenderMessage(rect);
        if (windowMessage.kind == 1) {
            messageRenderGetString(rect);
            done = messageUpdateGetStringChars();
        }
        if (messageRenderButtons(rect)) done = true;
        ++windowMessage.frame;
    }
    if (!done) return;
    exitMessageWindowMode();
    if (glView != nullptr) glView->clearKeys();
    if (windowMessage.answersInput) {
        windowMessage.answersInput = false;
        InputQueryHandleReturn(windowMessage.text.c_str());
    }
}

// --- the high-score entry ------------------------------------------------------------

void Mac_RunnerAppDelegate::processHighScoreChars() {
    for (int k = 28; k <= 127; ++k) {
        if (!TakeEdge(k)) continue;
        int length = 0;
        while (length < kHighScoreTextMax + 1 && _IO_InputString[length] != 0)
            ++length;
        if (k == kKeyDelete) {
            if (length > 0) _IO_InputString[length - 1] = 0;
        } else if (length <= kHighScoreTextMax) {
            _IO_InputString[length] = k;
            _IO_InputString[length + 1] = 0;
        }
    }
}

// --- C entry points ------------------------------------------------------------------

int Message_ShowMessage(const char* text, const char* but1, const char* but2, const char* but3) {
    if (!Run_Running) {
        rel_csol.Output("Messages are disabled whilst game is quitting on Mac (%s)\n",
                        text != nullptr ? text : "");
        return 0;
    }
    if (macRunnerDelegate == nullptr) {
        rel_csol.Output("Message: %s\n", text != nullptr ? text : "");
        return 0;
    }
    return macRunnerDelegate->Message_ShowMessage(text, but1, but2, but3);
}

void Message_GetString(const char* caption, const char* def, char* out, int capacity) {
    std::string text = macRunnerDelegate != nullptr ? macRunnerDelegate->Message_GetString(caption, def)
                                                    : std::string(def != nullptr ? def : "");
    if (out == nullptr || capacity < 1) return;
    text = CutUtf8(text, (size_t)capacity - 1);
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = '\0';
}

// Calls the running delegate's method; nothing before the launch.
template <typename... Args, typename... Given>
static void ToDelegate(void (Mac_RunnerAppDelegate::*method)(Args...), Given... given) {
    if (macRunnerDelegate != nullptr) (macRunnerDelegate->*method)(given...);
}

void Message_SetBackground(CBackground* background) {
    ToDelegate(&Mac_RunnerAppDelegate::Message_SetBackground, background);
}

void Message_SetButtonSprite(CSprite* sprite) {
    ToDelegate(&Mac_RunnerAppDelegate::Message_SetButtonSprite, sprite);
}

void beginFrameHighScore() {
    ToDelegate(&Mac_RunnerAppDelegate::beginFrameHighScore);
}

void endFrameHighScore() {
    ToDelegate(&Mac_RunnerAppDelegate::endFrameHighScore);
}

void processHighScoreChars() {
    ToDelegate(&Mac_RunnerAppDelegate::processHighScoreChars);
}
