// The script table's lookups.
#include "engine/runner/script_main.h"

#include <cstring>

CScript** Script_Main_items = nullptr;
int Script_Main_number = 0;

int Script_Number() {
    return Script_Main_number;
}

CScript* Script_Data(int index) {
    if (index < 0 || index >= Script_Main_number || Script_Main_items == nullptr) return nullptr;
    return Script_Main_items[index];
}

int Script_Find(const char* name) {
    if (name == nullptr || Script_Main_items == nullptr) return -1;
    for (int i = Script_Main_number - 1; i >= 0; --i) {
        CScript* s = Script_Main_items[i];
        if (s != nullptr && s->m_pName != nullptr && strcmp(s->m_pName, name) == 0) return i;
    }
    return -1;
}
