// The frame-record file of "-record" and "-playback": one raw record of the
// engine's keyboard and mouse state a step.
#include "engine/host/input/input_recording.h"

#include <cstring>

#include "engine/graphics/display_state.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/load/command_line.h"
#include "engine/support/console.h"

FILE* g_hIOFile = nullptr;
int32_t g_IO_MousePos[2];

namespace {

// The record's fields in file order; record and playback both walk this list.
struct RecordField {
    void* at;
    size_t size;
};
#define OV_FIELD(name)                                                                                       \
    RecordField {                                                                                            \
        &name, sizeof name                                                                                   \
    }
constexpr RecordField kRecordFields[] = {
    OV_FIELD(_IO_LastChar),   OV_FIELD(_IO_InputString),    OV_FIELD(_IO_LastKey),
    OV_FIELD(_IO_CurrentKey), OV_FIELD(_IO_KeyDown),        OV_FIELD(_IO_KeyReleased),
    OV_FIELD(_IO_KeyPressed), OV_FIELD(_IO_LastButton),     OV_FIELD(_IO_CurrentButton),
    OV_FIELD(_IO_ButtonDown), OV_FIELD(_IO_ButtonReleased), OV_FIELD(_IO_ButtonPressed),
    OV_FIELD(_IO_WheelUp),    OV_FIELD(_IO_WheelDown),      OV_FIELD(g_IO_MousePos),
    OV_FIELD(g_MouseX),       OV_FIELD(g_MouseY),
};
#undef OV_FIELD

constexpr size_t RecordSize() {
    size_t total = 0;
    for (const RecordField& f : kRecordFields)
        total += f.size;
    return total;
}
static_assert(RecordSize() == kFrameRecordSize, "the record layout is fixed by the files");

} // namespace

void IO_CloseRecordFile() {
    if (g_hIOFile == nullptr) return;
    fclose(g_hIOFile);
    g_hIOFile = nullptr;
}

void IO_OpenRecordFile() {
    IO_CloseRecordFile();
    if (!g_IO_Record && !g_IO_Playback) return;
    if (g_pIO_RecordFileName == nullptr) return;
    const char* mode = "rb";
    if (g_IO_Record && g_IO_Playback) {
        g_IO_Record = false;
    } else if (g_IO_Record) {
        mode = "w+b";
    }
    g_hIOFile = fopen(g_pIO_RecordFileName, mode);
    if (g_hIOFile == nullptr) {
        rel_csol.Output("Unable to open input record file %s\n", g_pIO_RecordFileName);
        return;
    }
    // Unbuffered: every record reaches the file at once.
    setvbuf(g_hIOFile, nullptr, _IONBF, 0);
}

void IO_Record() {
    if (g_hIOFile == nullptr) return;
    unsigned char record[kFrameRecordSize];
    unsigned char* out = record;
    for (const RecordField& f : kRecordFields) {
        memcpy(out, f.at, f.size);
        out += f.size;
    }
    // One write a step: the file is unbuffered.
    fwrite(record, 1, sizeof record, g_hIOFile);
    fflush(g_hIOFile);
}

void IO_Playback_Update() {
    if (g_hIOFile == nullptr) return;
    unsigned char record[kFrameRecordSize];
    if (fread(record, 1, sizeof record, g_hIOFile) != sizeof record) return;
    const unsigned char* in = record;
    for (const RecordField& f : kRecordFields) {
        memcpy(f.at, in, f.size);
        in += f.size;
    }
}
