// The null sound back end and the choice of back end.
#include "engine/host/media/host_sound.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

class NullSound final : public HostSound {
public:
    void play() override {}
    void stop() override {}
    void pause() override {}
    void resume() override {}
    bool isPlaying() const override { return false; }
    void setVolume(float) override {}
    void setLoops(bool) override {}
    void setCurrentTime(double) override {}
};

class NullSoundBackend final : public HostSoundBackend {
public:
    HostSound* initWithContentsOfFile(const char* path) override {
        struct stat info {};
        if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode) || access(path, R_OK) != 0)
            return nullptr;
        return new NullSound();
    }
    HostSound* initWithData(const void* bytes, int length) override {
        return bytes != nullptr && length > 0 ? new NullSound() : nullptr;
    }
};

NullSoundBackend g_nullBackend;
HostSoundBackend* g_backend = &g_nullBackend;

} // namespace

HostSoundBackend* HostSound_Backend() {
    return g_backend;
}

void HostSound_SetBackend(HostSoundBackend* backend) {
    g_backend = backend != nullptr ? backend : &g_nullBackend;
}
