// Stand-ins for the file family's rows that are not built yet: text and binary
// files, the file system and file names, HTTP, zip and CSV. Each row is
// registered under its own name and count, reports its call to the stub log
// and answers what the builtin answers on failure (-1 for an open or a
// request, 0 or "" for a query, undefined for an action).
#include "engine/builtins/builtin_families.h"
#include "engine/script/code/function_table.h"
#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/support/stub_log.h"

namespace {

void Report() {
    StubCall(g_pFunction != nullptr ? g_pFunction->f_name : "file family row");
}

void F_StandIn(RValue&, CInstance*, CInstance*, int, RValue*) {
    Report();
}
void F_StandInFailed(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Report();
    InitReal(result, -1.0);
}
void F_StandInZero(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Report();
    InitReal(result, 0.0);
}
void F_StandInOne(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Report();
    InitReal(result, 1.0);
}
void F_StandInEmpty(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Report();
    OvCreateString(&result, "");
}

} // namespace

void InitTextAndBinaryFileFunctions() {
    static const BuiltinRow kRows[] = {
        {"file_bin_open", F_StandInFailed, 2},
        {"file_bin_rewrite", F_StandIn, 1},
        {"file_bin_close", F_StandIn, 1},
        {"file_bin_position", F_StandInZero, 1},
        {"file_bin_size", F_StandInZero, 1},
        {"file_bin_seek", F_StandIn, 2},
        {"file_bin_read_byte", F_StandInZero, 1},
        {"file_bin_write_byte", F_StandIn, 2},
        {"file_text_open_from_string", F_StandInFailed, 1},
        {"file_text_open_read", F_StandInFailed, 1},
        {"file_text_open_write", F_StandInFailed, 1},
        {"file_text_open_append", F_StandInFailed, 1},
        {"file_text_close", F_StandIn, 1},
        {"file_text_read_string", F_StandInEmpty, 1},
        {"file_text_read_real", F_StandInZero, 1},
        {"file_text_readln", F_StandInEmpty, 1},
        // No file: at its end, so a read loop stops.
        {"file_text_eof", F_StandInOne, 1},
        {"file_text_eoln", F_StandInOne, 1},
        {"file_text_write_string", F_StandIn, 2},
        {"file_text_write_real", F_StandIn, 2},
        {"file_text_writeln", F_StandIn, 1},
    };
    Function_AddRows(kRows, true);
}

void InitFileSystemFunctions() {
    static const BuiltinRow kRows[] = {
        {"file_exists", F_StandInZero, 1},          {"file_delete", F_StandInZero, 1},
        {"file_rename", F_StandInZero, 2},          {"file_copy", F_StandIn, 2},
        {"directory_exists", F_StandInZero, 1},     {"directory_create", F_StandIn, 1},
        {"directory_destroy", F_StandIn, 1},        {"file_find_first", F_StandInEmpty, 2},
        {"file_find_next", F_StandInEmpty, 0},      {"file_find_close", F_StandIn, 0},
        {"file_attributes", F_StandInZero, 2},      {"filename_name", F_StandInEmpty, 1},
        {"filename_path", F_StandInEmpty, 1},       {"filename_dir", F_StandInEmpty, 1},
        {"filename_drive", F_StandInEmpty, 1},      {"filename_ext", F_StandInEmpty, 1},
        {"filename_change_ext", F_StandInEmpty, 2}, {"parameter_count", F_StandInZero, 0},
        {"parameter_string", F_StandInEmpty, 1},    {"environment_get_variable", F_StandInEmpty, 1},
    };
    Function_AddRows(kRows, true);
}

void InitHttpFunctions() {
    static const BuiltinRow kRows[] = {
        {"http_post_string", F_StandInFailed, 2},
        {"http_get", F_StandInFailed, 1},
        {"http_get_file", F_StandInFailed, 2},
        {"http_request", F_StandInFailed, 4},
        {"http_get_request_crossorigin", F_StandInEmpty, 0},
        {"http_set_request_crossorigin", F_StandIn, 1},
    };
    Function_AddRows(kRows, true);
}

void InitZipAndCsvFunctions() {
    static const BuiltinRow kRows[] = {
        {"zip_unzip", F_StandInZero, 2},
        {"load_csv", F_StandInFailed, 1},
    };
    Function_AddRows(kRows, true);
}
