// Input recording and playback as the input poll drives it. Two independent
// mechanisms:
//   - the frame-record file of "-record" and "-playback": one raw record of
//     the engine's keyboard and mouse state a step; while it plays, the live
//     input is not read at all;
//   - the input sink cInputSink, which scripts start and stop: it records
//     chosen input with the random generator's state into a buffer, saves it
//     compressed in the save area, and plays it back over the live input.
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

// --- the frame-record file ---------------------------------------------------------
// No header; one record a step, fields raw, little-endian, in this order
// (5,146 bytes):
//   _IO_LastChar 4, _IO_InputString 4100, _IO_LastKey 4, _IO_CurrentKey 4,
//   _IO_KeyDown 256, _IO_KeyReleased 256, _IO_KeyPressed 256,
//   _IO_LastButton 40, _IO_CurrentButton 40, _IO_ButtonDown 50,
//   _IO_ButtonReleased 50, _IO_ButtonPressed 50, _IO_WheelUp 10,
//   _IO_WheelDown 10, g_IO_MousePos 8, g_MouseX 4, g_MouseY 4
constexpr int kFrameRecordSize = 5146;

// The open file (unbuffered) or null.
extern FILE* g_hIOFile;
// 8 bytes the record carries and nothing else uses.
extern int32_t g_IO_MousePos[2];

// Opens the file the command line named (g_IO_Record, g_IO_Playback,
// g_pIO_RecordFileName of runner/load/command_line.h), closing an open one
// first: both options play it and record nothing (g_IO_Record is cleared),
// "-record" alone creates it ("w+b"), "-playback" alone reads it. A file that
// cannot be opened is logged and left closed. IO_CloseRecordFile closes it.
void IO_OpenRecordFile();
void IO_CloseRecordFile();
// Appends this step's record to g_hIOFile in one write; nothing without a file.
void IO_Record();
// Reads the next record into the engine's input state (and the host's mouse
// position, which device 0's window position then follows); nothing without a file, at its end, or when less
// than a whole record is left (a cut-off last record is not applied).
void IO_Playback_Update();

// --- the input sink ------------------------------------------------------------------
// Flags of a recording: what each frame holds.
constexpr int32_t kInputSinkMouse = 0x1;    // device 0's mouse
constexpr int32_t kInputSinkAllMice = 0x2;  // the mice of devices 0..9 (wins over 0x1)
constexpr int32_t kInputSinkKeyboard = 0x4; // the keyboard
// The recording's version word.
constexpr int32_t kInputSinkVersion = 20817;
// Largest decompressed recording a load accepts (a bound against packed
// bombs) and so the largest a recording grows to: about 18 minutes of every
// device at 60 steps a second.
constexpr int64_t kInputSinkMaxPlayBytes = 256LL * 1024 * 1024;

// Recording (zlib-compressed as a whole; inside, s32/u32 little-endian):
//   header: s32 version 20817; u32 random seed, u32 random index, 16 x u32
//     random state; s32 header value (0); s32 frame count; s32 flags; the
//     name as a buffer string (text and a 0 byte; the bytes 4, 0 without a
//     name).
//   a frame: for each recorded mouse device (0..9 with 0x2, else device 0
//     with 0x1): x, y, last button, current button, then for buttons 1..5
//     held, released, pressed, then wheel up, wheel down (84 bytes);
//     with 0x4: last key, current key, then for key codes 0..255 held,
//     released, pressed, then any-special pressed, released, held
//     (3,092 bytes).
//
// Messages go to the debug console; nothing raises a script error.
class cInputSink {
public:
    // Starts a recording into a new growing buffer, writing the header with
    // the random generator's state now. Refused (logged) while playing,
    // recording, or while an unsaved record buffer exists.
    void StartRecording(int flags);
    // Appends this step's chosen input (after the live input, gamepads and
    // virtual keys were polled). A frame that would take the recording past
    // kInputSinkMaxPlayBytes stops the recording instead (logged); the
    // buffer stays for SaveRecording.
    void RecordFrame();
    // Pauses the recording; the buffer stays for SaveRecording.
    void StopRecording();
    // Stops recording, patches the frame count, compresses the buffer and
    // writes it to the save-area file; the buffer is freed only once the
    // file was written (else it is kept and the failure logged).
    void SaveRecording(const char* file);

    // Reads a recording from the bundle, else the save area, decompresses it
    // (at most kInputSinkMaxPlayBytes) and makes it the play buffer; restores
    // the random generator's state and reads frame count, flags and name. A
    // missing, undecompressable or cut-off file is logged and changes nothing.
    // Another version is logged, becomes the play buffer with nothing to play
    // (playback ends at its first frame) and keeps the previous state.
    void LoadPlaybackBuffer(const char* file);
    // Starts playing the loaded buffer (refused while playing or recording).
    void StartPlayback();
    // Replaces this step's recorded fields of the input state with the next
    // frame; ends playback (posting "ReplayPlaybackStopped") once fewer than
    // 16 bytes or less than a whole frame is left.
    void PlaybackFrame();
    // Stops playing and posts "ReplayPlaybackStopped".
    void StopPlayback();

    // Bytes one frame holds for these flags.
    static int FrameSize(int flags);

    char* m_pName = nullptr;        // written into a new header; set by a load
    int32_t m_HeaderValue = 0;      // written after the random state; always 0
    int32_t m_RecordBuffer = -1;    // buffer-table index of the recording, -1 none
    int32_t m_PlayBuffer = -1;      // buffer-table index of the loaded recording, -1 none
    int32_t m_FrameTotal = 0;       // frames recorded, or read from a header
    int32_t m_FrameCountOffset = 0; // the header's frame-count slot in the record buffer
    int32_t m_PlayLength = 0;       // bytes of the loaded recording
    int32_t m_Flags = 0;            // what a frame holds
    int32_t m_FrameCounter = 0;     // frames recorded or played since the start
    bool m_playing = false;
    bool m_recording = false;
};
// The one sink.
extern cInputSink* g_pInputSink;
// Back to the start values (tests, IO_Reset): the sink's buffers freed, idle.
void InputSink_Reset();
