// The world's services table and its defaults.
#include "engine/world/world_services.h"

#include "engine/support/stub_log.h"

namespace {

OV_DEFAULT_VOID(DefaultInputDialogAsync, "inputDialogAsync", const char*, const char*, const char*, int)
OV_DEFAULT_VOID(DefaultQuestionDialogAsync, "questionDialogAsync", const char*, const char*, int)
OV_DEFAULT_VOID(DefaultShowMessage, "showMessage", const char*, const char*, int)
OV_DEFAULT_VOID(DefaultLoginDialogAsync, "loginDialogAsync", const char*, const char*, int)
OV_DEFAULT_VOID(DefaultSetShownDialog, "setShownDialog", int)

int DefaultShownDialog() {
    StubDefault("shownDialog");
    return -1;
}

char* DefaultGetOpenFileName(const char*, const char*, const char*, const char*) {
    StubDefault("OvGetOpenFileName");
    return nullptr;
}

char* DefaultGetSaveFileName(const char*, const char*, const char*, const char*) {
    StubDefault("OvGetSaveFileName");
    return nullptr;
}

} // namespace

#define OV_WORLD_SERVICES(X)                                                                                 \
    X(inputDialogAsync, DefaultInputDialogAsync)                                                             \
    X(questionDialogAsync, DefaultQuestionDialogAsync)                                                       \
    X(showMessage, DefaultShowMessage)                                                                       \
    X(loginDialogAsync, DefaultLoginDialogAsync)                                                             \
    X(shownDialog, DefaultShownDialog)                                                                       \
    X(setShownDialog, DefaultSetShownDialog)                                                                 \
    X(getOpenFileName, DefaultGetOpenFileName)                                                               \
    X(getSaveFileName, DefaultGetSaveFileName)
OV_DEFINE_SERVICES(World, "world", OV_WORLD_SERVICES)

void WorldServices_Install() {
    WorldServices_Restore();
}
