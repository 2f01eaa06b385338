// The input sink: records chosen input with the random generator's state into
// a buffer, saves it compressed, and plays it back over the live input.
#include "engine/host/input/input_recording.h"

#include <bit>
#include <cstring>

#include "engine/builtins/buffer.h"
#include "engine/graphics/display_state.h"
#include "engine/host/http/http_request.h"
#include "engine/host/input/io_state.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/bytes/stream.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/files/load_save.h"
#include "engine/support/random.h"

namespace {

constexpr int kMouseFrameBytes = 84;      // x, y, last, current, 5 x 3 button flags, 2 wheel flags
constexpr int kKeyboardFrameBytes = 3092; // last, current, 256 x 3 key flags, 3 any-special flags
constexpr int kSystemEvent = 75;          // the asynchronous "system" event
// Playback ends once fewer bytes than this are left after a frame.
constexpr int kPlayTail = 16;
// The header's bytes up to the name: version, seed, index, 16 state words,
// header value, frame count, flags.
constexpr int kHeaderFixedBytes = 4 + 4 + 4 + 16 * 4 + 4 + 4 + 4;

// Mouse devices a frame holds: 0..9 with 0x2, else device 0 with 0x1.
int RecordedMice(int flags) {
    return (flags & kInputSinkAllMice) ? 10 : (flags & kInputSinkMouse) ? 1 : 0;
}

// One frame's fields in recording order. Writer and reader walk the same
// list, so the two stay mirror images.
template <class Io> void WalkFrame(Io& io, int flags) {
    const int mice = RecordedMice(flags);
    for (int d = 0; d < mice; ++d) {
        io.Int(g_MousePosX[d]);
        io.Int(g_MousePosY[d]);
        io.Int(_IO_LastButton[d]);
        io.Int(_IO_CurrentButton[d]);
        for (int b = 0; b < 5; ++b) {
            const int e = d * 5 + b;
            io.Flag(_IO_ButtonDown[e]);
            io.Flag(_IO_ButtonReleased[e]);
            io.Flag(_IO_ButtonPressed[e]);
        }
        io.Flag(_IO_WheelUp[d]);
        io.Flag(_IO_WheelDown[d]);
    }
    if (flags & kInputSinkKeyboard) {
        io.Int(_IO_LastKey);
        io.Int(_IO_CurrentKey);
        for (int k = 0; k < 256; ++k) {
            io.Flag(_IO_KeyDown[k]);
            io.Flag(_IO_KeyReleased[k]);
            io.Flag(_IO_KeyPressed[k]);
        }
        io.Flag(_IO_AnySpecialKeysPressed);
        io.Flag(_IO_AnySpecialKeysReleased);
        io.Flag(_IO_AnySpecialKeysDown);
    }
}

// A frame is gathered in (or taken from) a block of s32 values and moves in
// and out of the buffer whole (alignment 1; the host is little-endian like
// the buffer's typed values).
static_assert(std::endian::native == std::endian::little);
constexpr int kMaxFrameValues = (10 * kMouseFrameBytes + kKeyboardFrameBytes) / 4;

struct FrameWriter {
    int32_t* out;
    void Int(int32_t x) { *out++ = x; }
    void UInt(uint32_t x) { Int((int32_t)x); }
    void Flag(uint8_t x) { Int(x != 0); }
    void Flag(bool x) { Int(x); }
};

struct FrameReader {
    const uint8_t* in;
    int32_t Next() {
        int32_t v;
        memcpy(&v, in, 4);
        in += 4;
        return v;
    }
    void Int(int32_t& x) { x = Next(); }
    void Flag(uint8_t& x) { x = Next() != 0; }
    void Flag(bool& x) { x = Next() != 0; }
};

void PostPlaybackStopped() {
    int map = CreateDsMap(1, "type", 0.0, "ReplayPlaybackStopped");
    CreateAsynEventWithDSMap(map, kSystemEvent);
}

// The file's bytes inflated into a new fixed buffer (its index), or -1 with a
// message when the file is missing or does not inflate within the bound.
int LoadRecordingFile(const char* file) {
    unsigned length = 0;
    unsigned char* data = nullptr;
    if (LoadSave::BundleFileExists(file)) data = LoadSave::ReadBundleFile(file, &length);
    if (data == nullptr) data = LoadSave::ReadSaveFile(file, &length);
    if (data == nullptr) {
        dbg_csol.Output("Unable to load file unable to playback input %s\n", file);
        return -1;
    }
    CStream packed;
    packed.LoadFromMemory(data, length); // takes the block over
    CStream unpacked;
    if (CStream::ZDecompressStream(&packed, &unpacked, kInputSinkMaxPlayBytes) != 0) {
        dbg_csol.Output("Unable to decompress input playback %s\n", file);
        return -1;
    }
    const int size = unpacked.GetPosition();
    const int index = CreateBuffer(size, eBuffer_Format_Fixed, 1);
    if (size > 0) memcpy(GetIBuffer(index)->GetData(), unpacked.GetMemory(), (size_t)size);
    return index;
}

cInputSink s_inputSink;

} // namespace

cInputSink* g_pInputSink = &s_inputSink;

int cInputSink::FrameSize(int flags) {
    return RecordedMice(flags) * kMouseFrameBytes + ((flags & kInputSinkKeyboard) ? kKeyboardFrameBytes : 0);
}

// --- recording -------------------------------------------------------------------------

void cInputSink::StartRecording(int flags) {
    if (m_playing) {
        dbg_csol.Output("Input already playing back, can't record\n");
        return;
    }
    if (m_recording) {
        dbg_csol.Output("Input already recording, can't record\n");
        return;
    }
    if (m_RecordBuffer != -1) {
        dbg_csol.Output("Record buffer already set, can't record\n");
        return;
    }
    m_RecordBuffer = CreateBuffer(1024, eBuffer_Format_Grow, 1);
    m_recording = true;
    m_Flags = flags;
    IBuffer* buffer = GetIBuffer(m_RecordBuffer);
    int32_t header[kHeaderFixedBytes / 4];
    FrameWriter out{header};
    RndState random;
    GetRndState(random);
    out.Int(kInputSinkVersion);
    out.UInt(random.seed);
    out.UInt((uint32_t)random.index);
    for (uint32_t word : random.state)
        out.UInt(word);
    out.Int(m_HeaderValue);
    m_FrameCountOffset = (int32_t)((out.out - header) * 4);
    out.Int(0);
    out.Int(m_Flags);
    buffer->Write(header, 4, kHeaderFixedBytes / 4);
    buffer->Write(m_pName);
    m_FrameCounter = 0;
    // A new recording counts its own frames: the header's count is this
    // recording's, not added to an earlier one's.
    m_FrameTotal = 0;
}

void cInputSink::RecordFrame() {
    if (!m_recording) {
        dbg_csol.Output("Not recording, can't record frame\n");
        return;
    }
    IBuffer* buffer = GetIBuffer(m_RecordBuffer);
    if (buffer == nullptr) {
        dbg_csol.Output("Unable to find RecordBuffer, can't record frame\n");
        return;
    }
    // A recording stops where a load would refuse it: past that size it
    // could not be played back.
    if (buffer->GetUsedSize() + (int64_t)FrameSize(m_Flags) > kInputSinkMaxPlayBytes) {
        dbg_csol.Output("Input recording is full after %d frames, recording stopped\n", m_FrameTotal);
        m_recording = false;
        return;
    }
    ++m_FrameTotal;
    ++m_FrameCounter;
    int32_t frame[kMaxFrameValues];
    FrameWriter out{frame};
    WalkFrame(out, m_Flags);
    buffer->Write(frame, 4, (int)(out.out - frame));
}

void cInputSink::StopRecording() {
    m_recording = false;
}

void cInputSink::SaveRecording(const char* file) {
    m_recording = false;
    IBuffer* buffer = GetIBuffer(m_RecordBuffer);
    if (buffer == nullptr) {
        dbg_csol.Output("Unable to find RecordBuffer, can't save recording\n");
        return;
    }
    buffer->SetCursor(m_FrameCountOffset);
    buffer->Write(&m_FrameTotal, 4, 1);
    const int length = buffer->GetUsedSize();
    buffer->SetCursor(length);

    CStream plain(length);
    plain.Write(buffer->GetData(), length);
    plain.SetPosition(0);
    CStream packed;
    if (CStream::ZCompressStream(&plain, &packed) != 0 || packed.GetPosition() == 0) {
        dbg_csol.Output("Unable to Compress buffer\n");
        return;
    }
    // The recording is dropped only once it is in the file: a failed write
    // keeps it for another save.
    if (!LoadSave::WriteFile(file, packed.GetMemory(), packed.GetPosition())) {
        dbg_csol.Output("Unable to save input recording %s\n", file ? file : "");
        return;
    }
    FreeIBuffer(m_RecordBuffer);
    m_RecordBuffer = -1;
}

// --- playback --------------------------------------------------------------------------

void cInputSink::LoadPlaybackBuffer(const char* file) {
    const int index = LoadRecordingFile(file);
    if (index < 0) return;
    IBuffer* buffer = GetIBuffer(index);
    const int size = buffer->GetSize();
    FrameReader in{buffer->GetData()};
    const int32_t version = size >= 4 ? in.Next() : 0;
    // A header cut short is refused; a name needs at least its 0 byte.
    if (size < 4 || (version == kInputSinkVersion && size <= kHeaderFixedBytes)) {
        dbg_csol.Output("Input playback %s is too short\n", file);
        FreeIBuffer(index);
        return;
    }
    if (m_PlayBuffer != -1) FreeIBuffer(m_PlayBuffer);
    m_PlayBuffer = index;
    buffer->SetCursor(4);
    if (version != kInputSinkVersion) {
        dbg_csol.Output("Version mismatch in input playback %d to %d \n", version, kInputSinkVersion);
        // Frames of another version are not read: playback of it ends at once.
        m_PlayLength = 0;
        return;
    }
    RndState random;
    random.seed = (uint32_t)in.Next();
    random.index = in.Next();
    for (uint32_t& word : random.state)
        word = (uint32_t)in.Next();
    SetRndState(random);
    in.Next(); // the header value: its meaning is not settled, readers skip it
    m_FrameTotal = in.Next();
    m_Flags = in.Next();
    buffer->SetCursor(kHeaderFixedBytes);
    OvStrFree(m_pName);
    m_pName = buffer->ReadString();
    m_PlayLength = size;
    m_FrameCounter = 0;
    dbg_csol.Output("Found input playback of %d frames \n", m_FrameTotal);
}

void cInputSink::StartPlayback() {
    if (m_playing) {
        dbg_csol.Output("Input already playing back\n");
        return;
    }
    if (m_recording) {
        dbg_csol.Output("Input already recording, can't playback\n");
        return;
    }
    m_playing = true;
}

void cInputSink::PlaybackFrame() {
    if (m_recording) {
        dbg_csol.Output("Recording, can't playback frame\n");
        return;
    }
    IBuffer* buffer = GetIBuffer(m_PlayBuffer);
    if (buffer == nullptr) {
        dbg_csol.Output("Unable to find PlayBuffer, can't playback frame\n");
        return;
    }
    const int position = buffer->GetCursor();
    // Only whole frames are read: a cut-off last frame ends playback as the
    // end of the buffer does, instead of mixing recorded and read-past values.
    const int64_t end = m_PlayLength < buffer->GetSize() ? m_PlayLength : buffer->GetSize();
    if (position >= m_PlayLength - kPlayTail || position + (int64_t)FrameSize(m_Flags) > end) {
        dbg_csol.Output("Ending playback as we have reached the end of the buffer %d\n", m_PlayLength);
        m_playing = false;
        PostPlaybackStopped();
        return;
    }
    ++m_FrameCounter;
    FrameReader in{buffer->GetData() + position};
    WalkFrame(in, m_Flags);
    buffer->SetCursor((int)(in.in - buffer->GetData()));
}

void cInputSink::StopPlayback() {
    m_playing = false;
    PostPlaybackStopped();
}

void InputSink_Reset() {
    cInputSink& sink = *g_pInputSink;
    if (sink.m_RecordBuffer != -1) FreeIBuffer(sink.m_RecordBuffer);
    if (sink.m_PlayBuffer != -1) FreeIBuffer(sink.m_PlayBuffer);
    OvStrFree(sink.m_pName);
    sink = cInputSink();
}
