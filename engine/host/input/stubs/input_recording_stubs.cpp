// Stand-ins for input recording and playback until they are built: the
// frame-record file is opened and closed by the input layer but nothing is
// written to it or read from it, and the sink never records or plays. Each
// call is reported (stub_log.h).
#include "engine/host/input/input_recording.h"

#include "engine/support/stub_log.h"

FILE* g_hIOFile = nullptr;

OV_STUB_VOID(IO_Record)
OV_STUB_VOID(IO_Playback_Update)

void cInputSink::RecordFrame() {
    StubCall("cInputSink::RecordFrame");
}
void cInputSink::PlaybackFrame() {
    StubCall("cInputSink::PlaybackFrame");
}

namespace {
cInputSink s_inputSink;
} // namespace
cInputSink* g_pInputSink = &s_inputSink;
