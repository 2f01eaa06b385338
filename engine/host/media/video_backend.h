// The media player under the video playback (video_playback.h): one opened
// media file with its item, its first video track and the pixel output that
// delivers its frames. A small back-end interface; the back end in use is
// the null one, which supports no video (every open fails), so videos report
// "Error attempting to play media" and never draw. Tests install a fake.
//
// Notifications: a player tells its observer (the VideoPlayback that made it)
// of a change of its status (observeValueForKeyPath with "status") and of
// the end of its item (playerItemDidReachEndNoLoop). It must deliver them on
// the main thread, outside the engine's frame, and must not touch itself
// after delivering them: the observer may delete it.
#pragma once

#include <cstdint>

class VideoPlayback;

// A frame of the pixel output, locked for reading: width x height pixels of
// 4 bytes in the order A, R, G, B, rows top to bottom, bytesPerRow apart.
struct VideoFrame {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
};

class VideoPlayer {
public:
    // Status values.
    static constexpr int kStatusUnknown = 0;
    static constexpr int kStatusReadyToPlay = 1;
    static constexpr int kStatusFailed = 2;

    virtual ~VideoPlayer() = default;
    virtual int status() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setVolume(float volume) = 0;
    // Seeks to value / timescale seconds.
    virtual void seekToTime(int64_t value, int32_t timescale) = 0;
    virtual double currentTimeSeconds() const = 0;
    // The item's media duration in seconds.
    virtual double durationSeconds() const = 0;
    // The natural size of the media's first video track; false without one.
    virtual bool videoTrackSize(double* width, double* height) const = 0;
    // Whether the item has a pixel output; adding one replaces the old
    // (32-bit ARGB at width x height pixels).
    virtual bool hasOutput() const = 0;
    virtual void addOutput(int width, int height) = 0;
    // Locks the output's frame for the item's current time when there is a
    // new one; unlockFrame releases it again.
    virtual bool lockFrame(VideoFrame* frame) = 0;
    virtual void unlockFrame() = 0;
};

class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    // A player for the local media file at path, telling observer of its
    // changes; null when the back end cannot play it. Owned by the caller.
    virtual VideoPlayer* createPlayer(const char* path, VideoPlayback* observer) = 0;
};

// The back end in use; never null.
VideoBackend* Video_Backend();
// Installs a back end (not owned); null installs the null back end again.
void Video_SetBackend(VideoBackend* backend);
