// Input recording and playback as the input poll drives it: the raw
// frame-record file of "-record" and "-playback" (one record of the engine's
// keyboard and mouse state a step) and the script-driven input sink that
// records chosen input into a buffer and plays it back over the live input.
// Main thread only.
#pragma once

#include <cstdio>

// The open frame-record file (unbuffered), or null. Opened by IO_Init
// when the command line asked for it (g_IO_Record, g_IO_Playback and
// g_pIO_RecordFileName of runner/load/command_line.h), closed by IO_Quit.
extern FILE* g_hIOFile;
// Appends this step's record to g_hIOFile; nothing without a file.
void IO_Record();
// Reads one record from g_hIOFile into the engine's input state; nothing
// without a file or at its end.
void IO_Playback_Update();

// The input sink: idle, recording or playing, never both.
class cInputSink {
public:
    // Appends this step's chosen input to the recording.
    void RecordFrame();
    // Replaces this step's recorded fields of the input state.
    void PlaybackFrame();

    bool m_playing = false;
    bool m_recording = false;
};
// The one sink.
extern cInputSink* g_pInputSink;
