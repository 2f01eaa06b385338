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
template <class T> constexpr RecordField Field(T& value) {
    return {&value, sizeof value};
}
constexpr RecordField kRecordFields[] = {
    Field(_IO_LastChar),      Field(_IO_InputString), Field(_IO_LastKey),        Field(_IO_CurrentKey),
    Field(_IO_KeyDown),       Field(_IO_KeyReleased), Field(_IO_KeyPressed),     Field(_IO_LastButton),
    Field(_IO_CurrentButton), Field(_IO_ButtonDown),  Field(_IO_ButtonReleased), Field(_IO_ButtonPressed),
    Field(_IO_WheelUp),       Field(_IO_WheelDown),   Field(g_IO_MousePos),      Field(g_MouseX),
    Field(g_MouseY),
};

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
    // Device 0's window position follows the played host position, as the
    // live poll makes it, so pointer queries and gestures see the recording.
    g_MousePosX[0] = g_MouseX;
    g_MousePosY[0] = g_MouseY;
}
