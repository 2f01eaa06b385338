// The world's services table: what the dialog builtins call in the host (its
// panels for asynchronous dialogs, its record of the request the visible
// panel answers, and the file panels). Filled by Host_InstallServices; every
// entry starts as a default that reports its first call. Main thread.
#pragma once

#include "engine/support/services.h"

struct WorldServices {
    // Show a panel for request id: the text-input panel (caption, message,
    // default text), the question panel, the message window and the login
    // panel (user name, password). The panel answers through input_query.h,
    // possibly before the call returns. Defaults answer nothing.
    void (*inputDialogAsync)(const char* caption, const char* message, const char* text, int id);
    void (*questionDialogAsync)(const char* caption, const char* message, int id);
    void (*showMessage)(const char* caption, const char* message, int id);
    void (*loginDialogAsync)(const char* user, const char* password, int id);
    // The request the visible panel answers, -1 when none (default -1), and
    // its setter (default: nothing).
    int (*shownDialog)();
    void (*setShownDialog)(int id);
    // The open and save panels: the chosen path from the memory manager, or
    // null when cancelled (defaults: null).
    char* (*getOpenFileName)(const char* filter, const char* name, const char* directory, const char* title);
    char* (*getSaveFileName)(const char* filter, const char* name, const char* directory, const char* title);
};

extern WorldServices g_WorldServices;
// Every entry back to its default (World_InstallServices).
void WorldServices_Install();
// Every entry of the table (the start-up check).
void WorldServices_List(ServiceEntryList& list);
