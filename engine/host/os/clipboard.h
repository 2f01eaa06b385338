// The host's clipboard (the plain-text pasteboard): SDL's clipboard while
// SDL's video subsystem runs (a window exists), else a text kept in memory
// for the process (headless runs and tests). Main thread.
#pragma once

#include <string>

// Whether the clipboard offers text.
bool Clipboard_HasText();
// The clipboard's text into *text; false (text untouched) when it has none.
bool Clipboard_GetText(std::string* text);
// Replaces the clipboard's contents with the text.
void Clipboard_SetText(const char* text);
// Empties the in-memory clipboard (tests, a new start).
void Clipboard_Reset();
