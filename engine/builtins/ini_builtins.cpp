// The ini builtins and their fast paths over the single open IniFile.
#include "engine/builtins/ini_builtins.h"

#include <locale.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "engine/builtins/ini_file.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/function_table.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/memory/memory_manager.h"

namespace {

IniFile* g_pIniFile = nullptr;

const char kReadError[] = "Trying to read from undefined INI file";
const char kWriteError[] = "Trying to write to undefined INI file";
const char kChangeError[] = "Trying to change undefined INI file";

// atof in the C notation: a comma-decimal process locale must not change what
// a stored "0.5" reads as.
double ReadNumber(const char* text) {
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return c != static_cast<locale_t>(0) ? strtod_l(text, nullptr, c) : atof(text);
}

// printf "%f" in the C notation (six decimals).
void WriteNumber(const char* section, const char* key, double value) {
    char text[400];
    auto r = std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::fixed, 6);
    *r.ptr = '\0';
    g_pIniFile->SetKey(section, key, text);
}

// Closes the open ini (written when changed and named); its text, or null.
char* CloseIni() {
    if (g_pIniFile == nullptr) return nullptr;
    char* text = g_pIniFile->WriteIniFile();
    delete g_pIniFile;
    g_pIniFile = nullptr;
    return text;
}

bool NeedIni(const char* error) {
    if (g_pIniFile != nullptr) return true;
    OvErrorC(error);
    return false;
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    OvFRL_ini_open(StringArgOr(argc, args, 0, nullptr));
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    OvFRL_ini_open_from_string(StringArgOr(argc, args, 0, ""));
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*) {
    char* text = OvFRL_ini_close();
    OvCreateString(&result, text != nullptr ? text : "");
    MemoryManager::Free(text);
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedIni(kReadError)) return;
    BuiltinArgs<3> a(argc, args, 3);
    const char* value = g_pIniFile->GetKey(OvGetString(a.get(), 0), OvGetString(a.get(), 1));
    OvCreateString(&result, value != nullptr ? value : OvGetString(a.get(), 2));
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<3> a(argc, args, 3);
    InitReal(result, OvFRL_ini_read_real(OvGetString(a.get(), 0), OvGetString(a.get(), 1),
                                         g_pIniFile != nullptr ? OvGetReal(a.get(), 2) : 0.0));
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedIni(kWriteError)) return;
    BuiltinArgs<3> a(argc, args, 3);
    g_pIniFile->SetKey(OvGetString(a.get(), 0), OvGetString(a.get(), 1), OvGetString(a.get(), 2));
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedIni(kWriteError)) return;
    BuiltinArgs<3> a(argc, args, 3);
    WriteNumber(OvGetString(a.get(), 0), OvGetString(a.get(), 1), OvGetReal(a.get(), 2));
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedIni(kReadError)) return;
    BuiltinArgs<2> a(argc, args, 2);
    InitReal(result,
             g_pIniFile->GetKey(OvGetString(a.get(), 0), OvGetString(a.get(), 1)) != nullptr ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedIni(kReadError)) return;
    InitReal(result, g_pIniFile->GetSection(StringArgOr(argc, args, 0, "")) != nullptr ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedIni(kChangeError)) return;
    BuiltinArgs<2> a(argc, args, 2);
    g_pIniFile->DeleteKey(OvGetString(a.get(), 0), OvGetString(a.get(), 1));
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (!NeedIni(kChangeError)) return;
    g_pIniFile->DeleteSection(StringArgOr(argc, args, 0, ""));
}

} // namespace

void OvFRL_ini_open(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    MemoryManager::Free(CloseIni());
    g_pIniFile = new IniFile(name, false);
}

void OvFRL_ini_open_from_string(const char* text) {
    MemoryManager::Free(CloseIni());
    g_pIniFile = new IniFile();
    g_pIniFile->SetText(text != nullptr ? text : "");
}

char* OvFRL_ini_close() {
    return CloseIni();
}

double OvFRL_ini_read_real(const char* section, const char* key, double def) {
    if (!NeedIni(kReadError)) return def;
    const char* value = g_pIniFile->GetKey(section, key);
    return value != nullptr ? ReadNumber(value) : def;
}

void OvFRL_ini_write_real(const char* section, const char* key, double value) {
    if (NeedIni(kWriteError)) WriteNumber(section, key, value);
}

void InitIniFunctions() {
    static const BuiltinRow kIniRows[] = {
        {"ini_open_from_string", F_IniOpenFromString, 1},
        {"ini_open", F_IniOpen, 1},
        {"ini_close", F_IniClose, 0},
        {"ini_read_string", F_IniReadString, 3},
        {"ini_read_real", F_IniReadReal, 3},
        {"ini_write_string", F_IniWriteString, 3},
        {"ini_write_real", F_IniWriteReal, 3},
        {"ini_key_exists", F_IniKeyExists, 2},
        {"ini_section_exists", F_IniSectionExists, 1},
        {"ini_key_delete", F_IniKeyDelete, 2},
        {"ini_section_delete", F_IniSectionDelete, 1},
    };
    Function_AddRows(kIniRows, true);
}
