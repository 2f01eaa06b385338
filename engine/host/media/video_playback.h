// Video playback: one video at a time, played by the media player of
// video_backend.h, its frames copied into a caller's RGBA buffer on request.
// The C entry points OvVideoOpen .. OvVideoGetVolume are what the video
// builtins call; the start and the end of a video reach the game as
// asynchronous events 70 whose map holds "type" = "video_start" / "video_end".
// Only local files are played (no network URLs). Main thread only.
//
// State (globals kept in video_playback.cpp):
//   mVideo                 the VideoPlayback, made on the first open, gone after a close or the end
//   player                 the open media's player (back end), or null
//   video_status           0 closed, 1 preparing, 2 playing, 3 paused
//   VideoToSurfaceStatus   -2 no frames (not ready, ended or closed), 0 frames can be drawn
//   looping                restart at the end (false)
//   volume                 the player's volume (1.0)
// video_status: 0 -> 1 on open -> 2 when the player is ready -> 3 on pause ->
// 2 on resume; -> 0 on close or at the end of a video that does not loop.
// VideoToSurfaceStatus: -2 -> 0 when ready -> -2 at a new open or at the end.
#pragma once

#include <string>

class VideoPlayer;

class VideoPlayback {
public:
    // Closes a player that is open (video_status 0), then opens the first
    // local file of: the name in the resource folder, "games/" and the name
    // there, the working directory followed by the name, the name itself as
    // a path or "file://" URL. No such file, or one the back end cannot play:
    // "Error attempting to play media" on dbg_csol, and nothing becomes drawable.
    void VideoPlayback_PlayVideo(const char* path);
    // Copies the current frame into buffer as R, G, B, A bytes, rows packed
    // (natural width x height pixels at most); 1.0 when a frame with rows
    // was copied, else 0.0.
    double VideoPlayback_WriteToBuffer(char* buffer);
    double VideoPlayback_Status();
    // The first video track's natural size, 0 without one.
    double VideoPlayback_VideoWidth();
    double VideoPlayback_VideoHeight();
    // A new pixel output of that size in place of the old.
    void VideoPlayback_ResizeOutputBuffer(double width, double height);

    // The back end's notifications (video_backend.h). A status change of the
    // current player: ready -> an output of the natural size is added, the
    // player starts with the volume, "video_start" is posted (nothing when it
    // has an output already or no video track); failed -> "Error attempting
    // to play media". Other players and key paths are ignored.
    void observeValueForKeyPath(const char* keyPath, VideoPlayer* object);
    // The end of the current player's item: looping -> back to time zero;
    // else the video closes (this object is deleted) and "video_end" is posted.
    void playerItemDidReachEndNoLoop(VideoPlayer* object);
};

// The file VideoPlayback_PlayVideo plays for a name, or "" when there is none.
std::string VideoPlayback_LocalPath(const char* name);

void OvVideoOpen(const char* path);
void OvVideoClose();
// Without a video false; else whether a frame was copied into buffer (the
// caller sizes it natural width x height x 4 bytes). width and height are not used.
bool OvVideoDraw(char* buffer, int width, int height);
double OvVideoW();
double OvVideoH();
// VideoToSurfaceStatus, -2 without a video.
double OvVideoStatus();
void OvVideoPause();
void OvVideoResume();
// looping = x >= 0.5; answers x.
double OvVideoEnableLoop(double x);
// Seeks to milliseconds / 1000 seconds (time scale 1000).
void OvVideoSeekTo(double milliseconds);
// Milliseconds (seconds in single precision times 1000), 0 without a video.
double OvVideoGetDuration();
double OvVideoGetPosition();
double OvVideoGetStatus();
// 0: frames are always RGBA.
double OvVideoGetFormat();
double OvVideoIsLooping();
void OvVideoSetVolume(double volume);
double OvVideoGetVolume();

// Closes any video and restores the start values (tests, a new start).
void Video_Reset();
