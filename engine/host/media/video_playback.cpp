// The video object, its player's notifications and the C entry points.
#include "engine/host/media/video_playback.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "engine/host/http/http_request.h"
#include "engine/host/media/video_backend.h"
#include "engine/host/os/bundle_resources.h"
#include "engine/host/os/open_url.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/run_globals.h"

namespace {

constexpr int kVideoEvent = 70;

VideoPlayback* mVideo = nullptr;
VideoPlayer* player = nullptr;
int video_status = 0;
int VideoToSurfaceStatus = -2;
bool looping = false;
double volume = 1.0;
// The pixel output's size: what a frame copy may write.
int outputWidth = 0, outputHeight = 0;

// The null back end: supports no video.
class NullVideoBackend final : public VideoBackend {
public:
    VideoPlayer* createPlayer(const char*, VideoPlayback*) override { return nullptr; }
};
NullVideoBackend g_nullBackend;
VideoBackend* g_backend = &g_nullBackend;

void PostVideoEvent(const char* type) {
    CreateAsynEventWithDSMap(CreateDsMap(1, "type", 0.0, type), kVideoEvent);
}

// Releases the player (its observers go with it).
void ClosePlayer() {
    delete player;
    player = nullptr;
    outputWidth = outputHeight = 0;
}

// Closes the player and forgets the video object.
void CloseVideo() {
    ClosePlayer();
    delete mVideo;
    mVideo = nullptr;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void NaturalSize(double* width, double* height) {
    *width = *height = 0;
    if (player == nullptr || !player->videoTrackSize(width, height)) *width = *height = 0;
}

// Toward zero, NaN as 0, clamped to the int range.
int TruncateToInt(double value) {
    if (!(value == value)) return 0;
    if (value <= (double)INT32_MIN) return INT32_MIN;
    if (value >= (double)INT32_MAX) return INT32_MAX;
    return (int)value;
}

double Milliseconds(double seconds) {
    return (double)((float)seconds * 1000.0f);
}

} // namespace

std::string VideoPlayback_LocalPath(const char* name) {
    if (name == nullptr || name[0] == '\0') return {};
    std::string candidates[] = {
        BundleResourcePath(name),
        BundleResourcePath((std::string("games/") + name).c_str()),
        std::string(g_pWorkingDirectory != nullptr ? g_pWorkingDirectory : "") + name,
    };
    for (const std::string& candidate : candidates)
        if (IsRegularFile(candidate)) return candidate;
    std::string path = name;
    if (strncmp(name, "file://", 7) == 0 && !FileURLPath(name, &path)) return {};
    return IsRegularFile(path) ? path : std::string();
}

void VideoPlayback::VideoPlayback_PlayVideo(const char* path) {
    VideoToSurfaceStatus = -2;
    if (player != nullptr) {
        video_status = 0;
        ClosePlayer();
    }
    std::string file = VideoPlayback_LocalPath(path);
    if (!file.empty()) player = g_backend->createPlayer(file.c_str(), this);
    if (player == nullptr) dbg_csol.Output("Error attempting to play media\n");
}

double VideoPlayback::VideoPlayback_WriteToBuffer(char* buffer) {
    VideoFrame frame;
    if (player == nullptr || buffer == nullptr || !player->lockFrame(&frame)) return 0;
    int width = frame.width < outputWidth ? frame.width : outputWidth;
    int height = frame.height < outputHeight ? frame.height : outputHeight;
    auto* out = reinterpret_cast<uint8_t*>(buffer);
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = frame.pixels + (size_t)y * (size_t)frame.bytesPerRow;
        for (int x = 0; x < width; ++x, source += 4, out += 4) {
            out[0] = source[1];
            out[1] = source[2];
            out[2] = source[3];
            out[3] = source[0];
        }
    }
    player->unlockFrame();
    return height > 0 ? 1.0 : 0.0;
}

double VideoPlayback::VideoPlayback_Status() {
    return VideoToSurfaceStatus;
}

double VideoPlayback::VideoPlayback_VideoWidth() {
    double width, height;
    NaturalSize(&width, &height);
    return width;
}

double VideoPlayback::VideoPlayback_VideoHeight() {
    double width, height;
    NaturalSize(&width, &height);
    return height;
}

void VideoPlayback::VideoPlayback_ResizeOutputBuffer(double width, double height) {
    if (player == nullptr) return;
    outputWidth = TruncateToInt(width);
    outputHeight = TruncateToInt(height);
    player->addOutput(outputWidth, outputHeight);
}

void VideoPlayback::observeValueForKeyPath(const char* keyPath, VideoPlayer* object) {
    if (object == nullptr || object != player || keyPath == nullptr || strcmp(keyPath, "status") != 0) return;
    int status = player->status();
    if (status == VideoPlayer::kStatusFailed) {
        dbg_csol.Output("Error attempting to play media\n");
        return;
    }
    if (status != VideoPlayer::kStatusReadyToPlay) return;
    double width, height;
    if (player->hasOutput() || !player->videoTrackSize(&width, &height)) return;
    outputWidth = TruncateToInt(width);
    outputHeight = TruncateToInt(height);
    player->addOutput(outputWidth, outputHeight);
    dbg_csol.Output("Ready to play, adding output to item\n");
    player->play();
    VideoToSurfaceStatus = 0;
    player->setVolume((float)volume);
    video_status = 2;
    PostVideoEvent("video_start");
}

void VideoPlayback::playerItemDidReachEndNoLoop(VideoPlayer* object) {
    if (object == nullptr || object != player) return;
    if (looping) {
        player->seekToTime(0, 1);
        return;
    }
    VideoToSurfaceStatus = -2;
    video_status = 0;
    CloseVideo(); // deletes this object: nothing of it is used below
    PostVideoEvent("video_end");
}

void OvVideoOpen(const char* path) {
    if (mVideo == nullptr) mVideo = new VideoPlayback();
    mVideo->VideoPlayback_PlayVideo(path);
    video_status = 1;
}

void OvVideoClose() {
    video_status = 0;
    if (mVideo != nullptr) CloseVideo();
}

bool OvVideoDraw(char* buffer, int, int) {
    return mVideo != nullptr && mVideo->VideoPlayback_WriteToBuffer(buffer) > 0;
}

double OvVideoW() {
    return mVideo != nullptr ? mVideo->VideoPlayback_VideoWidth() : 0;
}

double OvVideoH() {
    return mVideo != nullptr ? mVideo->VideoPlayback_VideoHeight() : 0;
}

double OvVideoStatus() {
    return mVideo != nullptr ? mVideo->VideoPlayback_Status() : -2;
}

void OvVideoPause() {
    if (mVideo == nullptr) return;
    video_status = 3;
    if (player != nullptr) player->pause();
}

void OvVideoResume() {
    if (mVideo == nullptr) return;
    video_status = 2;
    if (player != nullptr) player->play();
}

double OvVideoEnableLoop(double x) {
    looping = x >= 0.5;
    return x;
}

void OvVideoSeekTo(double milliseconds) {
    if (mVideo != nullptr && player != nullptr) player->seekToTime(TruncateToInt(milliseconds), 1000);
}

double OvVideoGetDuration() {
    return mVideo != nullptr && player != nullptr ? Milliseconds(player->durationSeconds()) : 0;
}

double OvVideoGetPosition() {
    return mVideo != nullptr && player != nullptr ? Milliseconds(player->currentTimeSeconds()) : 0;
}

double OvVideoGetStatus() {
    return video_status;
}

double OvVideoGetFormat() {
    return 0;
}

double OvVideoIsLooping() {
    return looping ? 1 : 0;
}

void OvVideoSetVolume(double v) {
    volume = v;
    if (player != nullptr) player->setVolume((float)v);
}

double OvVideoGetVolume() {
    return volume;
}

VideoBackend* Video_Backend() {
    return g_backend;
}

void Video_SetBackend(VideoBackend* backend) {
    g_backend = backend != nullptr ? backend : &g_nullBackend;
}

void Video_Reset() {
    CloseVideo();
    video_status = 0;
    VideoToSurfaceStatus = -2;
    looping = false;
    volume = 1.0;
}
