// The sound objects behind the host's music and sound player (host_music.h):
// a small back-end interface, so that the player's bookkeeping does not
// depend on how sound reaches the speakers. Main thread only.
//
// The back end in use is the null one until the engine's sound device takes
// over: its sounds accept every call and stay silent, so they never report
// that they play. A file sound is made only from a readable regular file;
// a data sound from at least one byte. Tests install a fake.
#pragma once

// One loaded sound: a file or a block of encoded bytes, played from its
// current position.
class HostSound {
public:
    virtual ~HostSound() = default;
    virtual void play() = 0;   // from the current position
    virtual void stop() = 0;   // stops and goes back to the start
    virtual void pause() = 0;  // keeps the position
    virtual void resume() = 0; // after pause
    virtual bool isPlaying() const = 0;
    virtual void setVolume(float volume) = 0; // 0..1
    virtual void setLoops(bool loops) = 0;
    virtual void setCurrentTime(double seconds) = 0;
};

class HostSoundBackend {
public:
    virtual ~HostSoundBackend() = default;
    // A sound of the file at path, or null when it cannot be loaded. Owned by the caller.
    virtual HostSound* initWithContentsOfFile(const char* path) = 0;
    // A sound of length encoded bytes, or null. The bytes are not copied: they
    // must outlive the sound. Owned by the caller.
    virtual HostSound* initWithData(const void* bytes, int length) = 0;
};

// The back end in use; never null.
HostSoundBackend* HostSound_Backend();
// Installs a back end (not owned); null installs the null back end again.
void HostSound_SetBackend(HostSoundBackend* backend);
