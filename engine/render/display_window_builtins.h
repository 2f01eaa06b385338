// The fast path of the window builtins that compiled game code calls.
#pragma once

// Keeps the caption and shows it as window_set_caption does.
void OvFRL_window_set_caption(const char* text);
