// Background asset table.
#include "engine/render/background.h"

#include <cstddef>
#include <vector>

int32_t g_nFontTextureSize = 1024;

namespace {
std::vector<CBackground*>& Table() {
    static std::vector<CBackground*> table;
    return table;
}
} // namespace

int Background_Add(CBackground* background) {
    Table().push_back(background);
    return (int)Table().size() - 1;
}

bool Background_Exists(int index) {
    return Background_Data(index) != nullptr;
}

CBackground* Background_Data(int index) {
    if (index < 0 || index >= (int)Table().size()) return nullptr;
    return Table()[(size_t)index];
}

void FINALIZE_Background() {
    Background_FreeAll();
}

void Background_FreeAll() {
    Table().clear();
}
