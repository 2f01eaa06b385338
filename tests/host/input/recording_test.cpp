// Input recording and playback through the program's own poll: the input
// sink's frames, header, saved file, playback and its end, the random
// generator's state, refusals and broken recordings; the raw frame-record
// file's layout and its cut-off last record.
#include "engine/host/app/host.h"
#include "engine/host/input/input_recording.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/builtins/buffer.h"
#include "engine/graphics/display_state.h"
#include "engine/host/engine_services.h"
#include "engine/host/http/http_request.h"
#include "engine/host/input/io_state.h"
#include "engine/runner/frame/runner_frame_services.h"
#include "engine/runner/load/command_line.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/bytes/stream.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/ds/ds_map.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/random.h"
#include "tests/common/temp_save_area.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_debugLines;

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        Engine_ResetForTests();
        IO_Init();
        g_debugLines.clear();
        g_pConsoleListener = [](bool debug, const char* text) {
            if (debug) g_debugLines.emplace_back(text);
        };
    }
    void TearDown() override {
        g_pConsoleListener = nullptr;
        Engine_ResetForTests();
    }
    static void Step() { g_RunnerFrameServices.ioStartStep(); }
    static cInputSink& Sink() { return *g_pInputSink; }
    static int RecordedBytes() { return GetIBuffer(Sink().m_RecordBuffer)->GetUsedSize(); }
    static bool Logged(const std::string& line) {
        return std::find(g_debugLines.begin(), g_debugLines.end(), line) != g_debugLines.end();
    }
    // The "type" of every system event (75) queued since the last call; the
    // maps are taken off their records and destroyed.
    static std::vector<std::string> TakeSystemEvents() {
        std::vector<std::string> types;
        for (HTTP_REQ_CONTEXT* r = g_pHttpHead; r != nullptr; r = r->m_pNext) {
            int map = -1;
            if (r->m_pProcess(r, r->m_pData, &map) != 75 || map < 0) continue;
            RValue key;
            OvCreateString(&key, "type");
            MapStore* entry = GetDsMap(map)->Find(&key);
            types.emplace_back(entry != nullptr ? entry->m_value.pRefString->m_thing : "?");
            FREE_RValue(&key);
            DsDestroyMapAt(map);
        }
        return types;
    }
    // The live input of recorded step i: a key, a mouse button and the mouse.
    static void LiveInput(int i) {
        g_mac_keysDown['K'] = i >= 10 && i < 20;
        g_mac_keysDownEdge['K'] = i == 10;
        g_mac_keysUpEdge['K'] = i == 20;
        g_DoMouseButton = (i % 7 == 3) ? 0x1 : 0;
        g_MouseX = 3 * i;
        g_MouseY = 1000 - i;
    }
    struct Seen {
        bool kDown, kPressed, kReleased, left, leftPressed;
        int mouseX, mouseY, lastKey;
        bool operator==(const Seen&) const = default;
    };
    static Seen Observe() {
        return {IO_Key_Down('K'),        IO_Key_Pressed('K'), IO_Key_Released('K'), IO_Button_Down(1, 0),
                IO_Button_Pressed(1, 0), g_MousePosX[0],      g_MousePosY[0],       IO_Key_Last_Get()};
    }
    static void ClearLiveInput() {
        LiveInput(-1);
        g_MouseX = g_MouseY = 0;
    }
};

TEST_F(Recording, FramesHoldWhatTheFlagsAsk) {
    struct Case {
        int flags, frameBytes;
    };
    for (const Case c :
         {Case{0, 0}, Case{1, 84}, Case{2, 840}, Case{3, 840}, Case{4, 3092}, Case{5, 3176}, Case{8, 0}}) {
        InputSink_Reset();
        Sink().StartRecording(c.flags);
        EXPECT_EQ(RecordedBytes(), 90) << "header of a recording without a name";
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_EQ(RecordedBytes(), 90 + 3 * c.frameBytes) << "flags " << c.flags;
        EXPECT_EQ(Sink().m_FrameTotal, 3);
    }
    // The header's name is the buffer's text for a missing string.
    const uint8_t* header = GetIBuffer(Sink().m_RecordBuffer)->GetData();
    EXPECT_EQ(header[88], 4);
    EXPECT_EQ(header[89], 0);
}

TEST_F(Recording, HundredFramesPlayBackAndThenStop) {
    testsupport::TempSaveArea area("sink");
    std::vector<Seen> recorded;
    Sink().StartRecording(kInputSinkMouse | kInputSinkKeyboard);
    for (int i = 0; i < 100; ++i) {
        LiveInput(i);
        Step();
        recorded.push_back(Observe());
    }
    Sink().SaveRecording("replays/run.rec");
    EXPECT_EQ(Sink().m_RecordBuffer, -1);
    ASSERT_TRUE(fs::exists(fs::path(GetSavePrePend()) / "replays/run.rec")) << "its folder is made";

    ClearLiveInput();
    Sink().LoadPlaybackBuffer("replays/run.rec");
    EXPECT_TRUE(Logged("Found input playback of 100 frames \n"));
    Sink().StartPlayback();
    for (int i = 0; i < 100; ++i) {
        Step();
        ASSERT_EQ(Observe(), recorded[i]) << "frame " << i;
        ASSERT_TRUE(Sink().m_playing) << "frame " << i;
    }
    EXPECT_TRUE(TakeSystemEvents().empty());

    // After the 100th frame fewer than 16 bytes are left: this step keeps its
    // live input, and playback stops with the system event.
    LiveInput(10);
    Step();
    EXPECT_FALSE(Sink().m_playing);
    EXPECT_TRUE(IO_Key_Pressed('K')) << "the live input of the step stays";
    EXPECT_EQ(TakeSystemEvents(), std::vector<std::string>{"ReplayPlaybackStopped"});
    EXPECT_TRUE(Logged("Ending playback as we have reached the end of the buffer " +
                       std::to_string(Sink().m_PlayLength) + "\n"));
    EXPECT_EQ(Sink().m_PlayLength, 90 + 100 * 3176);
}

TEST_F(Recording, PlaybackRepeatsTheRandomSequence) {
    testsupport::TempSaveArea area("sink_random");
    InitRandom(1234);
    OvRandom();
    Sink().StartRecording(kInputSinkMouse);
    std::vector<uint32_t> during;
    for (int i = 0; i < 20; ++i) {
        Step();
        during.push_back(OvRandom());
    }
    Sink().SaveRecording("random.rec");

    InitRandom(99);
    Sink().LoadPlaybackBuffer("random.rec");
    Sink().StartPlayback();
    std::vector<uint32_t> replayed;
    for (int i = 0; i < 20; ++i) {
        Step();
        replayed.push_back(OvRandom());
    }
    EXPECT_EQ(replayed, during);
}

TEST_F(Recording, RefusalsAreLoggedAndChangeNothing) {
    testsupport::TempSaveArea area("sink_refusals");
    Sink().StartRecording(kInputSinkMouse);
    const int buffer = Sink().m_RecordBuffer;
    Sink().StartRecording(kInputSinkKeyboard);
    EXPECT_TRUE(Logged("Input already recording, can't record\n"));
    Sink().StartPlayback();
    EXPECT_TRUE(Logged("Input already recording, can't playback\n"));
    Sink().StopRecording();
    Sink().StartRecording(kInputSinkKeyboard);
    EXPECT_TRUE(Logged("Record buffer already set, can't record\n"))
        << "a stopped recording still waits for its save";
    EXPECT_EQ(Sink().m_RecordBuffer, buffer);
    EXPECT_EQ(Sink().m_Flags, kInputSinkMouse);

    Sink().SaveRecording("once.rec");
    EXPECT_FALSE(Logged("Unable to find RecordBuffer, can't save recording\n"));
    Sink().SaveRecording("twice.rec");
    EXPECT_TRUE(Logged("Unable to find RecordBuffer, can't save recording\n"));
    EXPECT_FALSE(fs::exists(fs::path(GetSavePrePend()) / "twice.rec"));

    Sink().StartPlayback();
    Sink().StartRecording(kInputSinkMouse);
    EXPECT_TRUE(Logged("Input already playing back, can't record\n"));
    Sink().StartPlayback();
    EXPECT_TRUE(Logged("Input already playing back\n"));
}

TEST_F(Recording, SavesKeepAFailedRecordingAndCountOnlyItsOwnFrames) {
    testsupport::TempSaveArea area("sink_save");
    std::ofstream(fs::path(GetSavePrePend()) / "taken") << "a file, not a folder";
    Sink().StartRecording(kInputSinkKeyboard);
    Step();
    Sink().SaveRecording("taken/run.rec");
    EXPECT_TRUE(Logged("Unable to save input recording taken/run.rec\n"));
    ASSERT_NE(Sink().m_RecordBuffer, -1);
    Sink().SaveRecording("run.rec");
    EXPECT_EQ(Sink().m_RecordBuffer, -1);
    Sink().LoadPlaybackBuffer("run.rec");
    EXPECT_TRUE(Logged("Found input playback of 1 frames \n"));

    // The next recording's header counts its own two frames, not three.
    Sink().StartRecording(kInputSinkKeyboard);
    Step();
    Step();
    Sink().SaveRecording("next.rec");
    Sink().LoadPlaybackBuffer("next.rec");
    EXPECT_TRUE(Logged("Found input playback of 2 frames \n"));
}

TEST_F(Recording, ARecordingStopsWhereALoadWouldRefuseIt) {
    const int flags = kInputSinkAllMice | kInputSinkKeyboard;
    Sink().StartRecording(flags);
    const int fit = (int)((kInputSinkMaxPlayBytes - RecordedBytes()) / cInputSink::FrameSize(flags));
    for (int i = 0; i < fit; ++i)
        Sink().RecordFrame();
    ASSERT_TRUE(Sink().m_recording);
    Sink().RecordFrame();
    EXPECT_FALSE(Sink().m_recording);
    EXPECT_EQ(Sink().m_FrameTotal, fit);
    EXPECT_LE(RecordedBytes(), kInputSinkMaxPlayBytes);
    EXPECT_TRUE(
        Logged("Input recording is full after " + std::to_string(fit) + " frames, recording stopped\n"));
    EXPECT_NE(Sink().m_RecordBuffer, -1) << "kept for a save";
}

// Writes bytes deflated as the sink saves them into the save area.
void WritePacked(const fs::path& path, const std::vector<uint8_t>& bytes) {
    CStream plain((int64_t)bytes.size());
    plain.Write(bytes.data(), (int64_t)bytes.size());
    plain.SetPosition(0);
    CStream packed;
    ASSERT_EQ(CStream::ZCompressStream(&plain, &packed), 0);
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(packed.GetMemory()), packed.GetPosition());
}

TEST_F(Recording, BrokenRecordingsChangeNothing) {
    testsupport::TempSaveArea area("sink_broken");
    // A good recording, loaded first: what every broken one must leave alone.
    InitRandom(5);
    Sink().StartRecording(kInputSinkMouse);
    Step();
    Sink().SaveRecording("good.rec");
    Sink().LoadPlaybackBuffer("good.rec");
    const int playBuffer = Sink().m_PlayBuffer;
    RndState random;
    GetRndState(random);

    std::ofstream(fs::path(GetSavePrePend()) / "plain.rec") << "not a deflated stream";
    WritePacked(fs::path(GetSavePrePend()) / "short.rec", {0x51, 0x51, 0, 0, 1, 2, 3});
    struct Case {
        const char* file;
        std::string message;
    };
    for (const Case& c : {Case{"missing.rec", "Unable to load file unable to playback input missing.rec\n"},
                          Case{"plain.rec", "Unable to decompress input playback plain.rec\n"},
                          Case{"short.rec", "Input playback short.rec is too short\n"}}) {
        InitRandom(77);
        GetRndState(random);
        Sink().LoadPlaybackBuffer(c.file);
        EXPECT_TRUE(Logged(c.message)) << c.file;
        EXPECT_EQ(Sink().m_PlayBuffer, playBuffer) << c.file;
        EXPECT_EQ(Sink().m_FrameTotal, 1) << c.file;
        EXPECT_EQ(Sink().m_Flags, kInputSinkMouse) << c.file;
        RndState after;
        GetRndState(after);
        EXPECT_EQ(memcmp(&after, &random, sizeof random), 0) << c.file;
    }
}

TEST_F(Recording, AnotherVersionKeepsTheStateAndPlaysNothing) {
    testsupport::TempSaveArea area("sink_version");
    Sink().StartRecording(kInputSinkKeyboard);
    Step();
    Sink().SaveRecording("good.rec");
    Sink().LoadPlaybackBuffer("good.rec");
    std::vector<uint8_t> other(200, 0);
    other[0] = 0x52; // version 20818
    other[1] = 0x51;
    WritePacked(fs::path(GetSavePrePend()) / "other.rec", other);
    InitRandom(31);

    Sink().LoadPlaybackBuffer("other.rec");
    EXPECT_TRUE(Logged("Version mismatch in input playback 20818 to 20817 \n"));
    EXPECT_EQ(g_nRandSeed, 31u);
    EXPECT_EQ(Sink().m_Flags, kInputSinkKeyboard);
    EXPECT_EQ(Sink().m_FrameTotal, 1);
    Sink().StartPlayback();
    g_mac_keysDownEdge['K'] = g_mac_keysDown['K'] = 1;
    Step();
    EXPECT_FALSE(Sink().m_playing);
    EXPECT_TRUE(IO_Key_Pressed('K')) << "no frame of it was read";
    EXPECT_EQ(TakeSystemEvents(), std::vector<std::string>{"ReplayPlaybackStopped"});
}

TEST_F(Recording, ACutOffLastFrameIsNotPlayed) {
    testsupport::TempSaveArea area("sink_cut");
    Sink().StartRecording(kInputSinkKeyboard);
    for (int i = 0; i < 3; ++i) {
        g_mac_keysDown['K'] = g_mac_keysDownEdge['K'] = 1;
        Step();
    }
    IBuffer* buffer = GetIBuffer(Sink().m_RecordBuffer);
    // 100 bytes of the third frame lost: more than 16 bytes are left after
    // the second frame, but not a whole frame.
    std::vector<uint8_t> bytes(buffer->GetData(), buffer->GetData() + buffer->GetUsedSize() - 100);
    WritePacked(fs::path(GetSavePrePend()) / "cut.rec", bytes);
    InputSink_Reset();
    IO_Key_Clear_All();
    g_mac_keysDown['K'] = 0;

    Sink().LoadPlaybackBuffer("cut.rec");
    Sink().StartPlayback();
    Step();
    Step();
    EXPECT_TRUE(IO_Key_Pressed('K'));
    EXPECT_TRUE(Sink().m_playing);
    Step();
    EXPECT_FALSE(Sink().m_playing);
    EXPECT_FALSE(IO_Key_Pressed('K')) << "the live input, not a partial frame";
    EXPECT_EQ(TakeSystemEvents(), std::vector<std::string>{"ReplayPlaybackStopped"});
}

TEST_F(Recording, FrameRecordFileLayoutAndItsCutOffLastRecord) {
    testsupport::TempSaveArea area("frame_record");
    const std::string path = (area.Folder() / "frames.rec").string();
    MemoryManager::Free(g_pIO_RecordFileName);
    g_pIO_RecordFileName =
        static_cast<char*>(MemoryManager::Alloc(path.size() + 1, __FILE__, __LINE__, false));
    memcpy(g_pIO_RecordFileName, path.c_str(), path.size() + 1);

    g_IO_Record = true;
    IO_Init();
    g_mac_lastchar = 'z';
    g_mac_keysDown['K'] = g_mac_keysDownEdge['K'] = 1;
    g_DoMouseButton = 0x4;
    g_MouseX = 0x1234;
    g_MouseY = 0x56;
    Step();
    IO_Quit();

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 5146u);
    EXPECT_EQ(file[0], 'z') << "_IO_LastChar";
    EXPECT_EQ(file[4112 + 'K'], 1) << "_IO_KeyDown";
    EXPECT_EQ(file[4112 + 512 + 'K'], 1) << "_IO_KeyPressed";
    EXPECT_EQ(file[4920], 3) << "_IO_CurrentButton of device 0";
    EXPECT_EQ(file[4960 + 2], 1) << "_IO_ButtonDown of button 3";
    EXPECT_EQ(file[5138] | file[5139] << 8, 0x1234) << "g_MouseX";
    EXPECT_EQ(file[5142], 0x56) << "g_MouseY";

    // A second record cut short: played as nothing.
    std::ofstream(path, std::ios::binary | std::ios::app).write("\1\1\1\1", 4);
    Engine_ResetForTests();
    g_pIO_RecordFileName =
        static_cast<char*>(MemoryManager::Alloc(path.size() + 1, __FILE__, __LINE__, false));
    memcpy(g_pIO_RecordFileName, path.c_str(), path.size() + 1);
    g_IO_Playback = true;
    IO_Init();
    Step();
    EXPECT_TRUE(IO_Key_Pressed('K'));
    EXPECT_EQ(IO_Button_Current_Get(0), 3);
    EXPECT_EQ(IO_Char_Last_Get(), 'z');
    Step();
    EXPECT_FALSE(IO_Key_Pressed('K'));
    EXPECT_EQ(IO_Char_Last_Get(), 'z') << "the cut-off record changed nothing";
    IO_Quit();
}

} // namespace
