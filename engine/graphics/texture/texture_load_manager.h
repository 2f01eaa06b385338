// The texture load manager: turns the need for a texture page into work. It
// reads the page's file (the save area first, then the bundle), decodes PNG
// and QOI pages on the job workers, creates the back-end texture, uploads it
// when asked, and keeps the texture groups' status current. Needs arise
// lazily in GR_Texture_Exists (texture_slots.h) or explicitly when a group is
// loaded or unloaded.
//
// Threads: the main thread creates and processes requests (Process once per
// frame at the start of the draw phase, through the runner's services);
// job workers run the decodes and call TextureDecompressAsyncFunc; the file
// layer calls TextureLoadRequestAsyncFunc (here at once, inside the read).
// The recursive mutex "TextureLoadMutex" guards both lists and the lookups;
// the processing passes hold it for their whole walk. The fields a
// completion writes are atomics. Slots and textures are touched only on the
// main thread.
//
// Texture request states:
//    0 new                         7 texture created, upload to be done
//    1 started: slot known         8 done
//    2 reading the file            9 aborted
//    3 file read, decode to start 10 finished: removed at the next pass
//    4 decoding in the background 11 invalid texture id
//    5 file read, texture to be   12 the file could not be read
//      created (decoded at bind)  13 the background decode failed
//    6 decoded in the background  14 treated like 13
// Group request states: 0 new, 1 waiting for the group's textures,
// 2 complete, 3 aborted, 4 finished (removed at the next pass), 5 invalid
// group, 6 a texture of the group failed.
//
// Page files: "<directory>/<name>_<groupFileIndex><extension>" for a group
// with a directory, "<name>_<groupFileIndex><extension>" without one, and
// "texture_<dataIndex>.ovtex" for a page without a group; at most 259
// characters (a longer name fails the request as an unreadable file).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/runner/layers/layer_elements.h"

struct RTexture;
class Mutex;

enum : int32_t {
    kTexReqNew = 0,
    kTexReqStarted = 1,
    kTexReqReading = 2,
    kTexReqRead = 3,
    kTexReqDecoding = 4,
    kTexReqCreate = 5,
    kTexReqDecoded = 6,
    kTexReqUpload = 7,
    kTexReqDone = 8,
    kTexReqAborted = 9,
    kTexReqFinished = 10,
    kTexReqInvalid = 11,
    kTexReqReadFailed = 12,
    kTexReqDecodeFailed = 13,
    kTexReqFailed = 14,
};
enum : int32_t {
    kGroupReqNew = 0,
    kGroupReqWaiting = 1,
    kGroupReqComplete = 2,
    kGroupReqAborted = 3,
    kGroupReqFinished = 4,
    kGroupReqInvalid = 5,
    kGroupReqFailed = 6,
};

// One texture load request.
struct STextureLoadRequest {
    // A new request (state 0, decoder -1) with the next id.
    STextureLoadRequest(int slot, bool upload);
    // Frees the file name; file data and pixels are freed by the steps that
    // drop them.
    ~STextureLoadRequest();
    STextureLoadRequest(const STextureLoadRequest&) = delete;
    STextureLoadRequest& operator=(const STextureLoadRequest&) = delete;

    int32_t id;
    int32_t slot;
    bool upload;
    char* fileName = nullptr; // owned, from the memory manager
    std::atomic<unsigned char*> fileData{nullptr};
    std::atomic<uint32_t> fileSize{0};
    std::atomic<unsigned char*> pixels{nullptr}; // decoded 32-bit RGBA, memory manager
    std::atomic<int32_t> pixelWidth{0};
    std::atomic<int32_t> pixelHeight{0};
    int32_t decoder = -1; // 1 PNG, 2 QOI decode started
    std::atomic<int32_t> state{kTexReqNew};
    bool aborted = false;
    RTexture* slotRecord = nullptr;
    STextureLoadRequest* m_pNext = nullptr;
    STextureLoadRequest* m_pPrev = nullptr;
};

// One group load request.
struct STextureGroupLoadRequest {
    STextureGroupLoadRequest(int group, bool upload);

    int32_t id;
    int32_t group;
    bool upload;
    int32_t state = kGroupReqNew;
    bool aborted = false;
    STextureGroupLoadRequest* m_pNext = nullptr;
    STextureGroupLoadRequest* m_pPrev = nullptr;
};

class TextureLoadManager {
public:
    // Empty lists, automatic loading on, debug display off, asynchronous
    // loading on, no loading sprite, no mutex.
    TextureLoadManager();
    // Deletes the mutex and every request of both lists.
    ~TextureLoadManager();
    TextureLoadManager(const TextureLoadManager&) = delete;
    TextureLoadManager& operator=(const TextureLoadManager&) = delete;

    // Creates the mutex once; marks the manager initialised.
    void Init();
    // Aborts every request.
    void Shutdown();
    // Once per frame: one step of every texture request, then of every group
    // request; finished requests leave their lists.
    void Process();

    // Advances a request: one step when async (a new request is appended to
    // its list), else until it finishes. The group form answers true for a
    // complete or aborted group, false for an invalid or failed one (and
    // while it waits).
    void ProcessTextureLoadRequest(STextureLoadRequest* request, bool async);
    bool ProcessTextureGroupLoadRequest(STextureGroupLoadRequest* request, bool async);

    // Loads every page of a group (uploading them when asked). True only when
    // a synchronous load has left the group loaded (and uploaded when asked);
    // false for an unknown group (logged), a group already loaded, one with a
    // pending request, and every asynchronous start.
    bool LoadGroup(int index, bool upload, bool async);
    bool LoadGroup(const char* name, bool upload, bool async);
    // Frees the game-data pages of a group of load type 1; false (logged) for
    // an unknown group or one embedded in the game data.
    bool UnloadGroup(int index);
    bool UnloadGroup(const char* name);

    // Marking requests aborted: each notices at its next step, frees what it
    // holds and ends. With cascade, a texture request also aborts the group
    // requests of its slot's group, and a group request the texture requests
    // of the group's textures.
    void AbortAllRequests();
    void AbortTextureLoadRequest(STextureLoadRequest* request, bool cascade);
    void AbortTextureLoadRequests(int slot, bool cascade);
    void AbortTextureGroupLoadRequest(STextureGroupLoadRequest* request, bool cascade);
    void AbortTextureGroupLoadRequests(int group, bool cascade);

    // The pending request with that id, or null.
    STextureLoadRequest* GetTextureLoadRequest(int id);
    STextureGroupLoadRequest* GetTextureGroupLoadRequest(int id);
    // Id of the first request still in progress (not yet done, aborted or
    // failed) for the texture or group (only those with upload set when
    // uploadOnly), else -1.
    int GetTextureLoadRequestInProgress(int slot, bool uploadOnly);
    int GetTextureGroupLoadRequestInProgress(int group, bool uploadOnly);

    void ProcessTextureLoadRequests();
    void ProcessTextureGroupLoadRequests();

    LinkedList<STextureLoadRequest> m_textureRequests{1};
    LinkedList<STextureGroupLoadRequest> m_groupRequests{1};
    uint8_t autoLoad = 1;     // absent pages load when drawing needs them
    uint8_t debugDisplay = 0; // the group table on the performance overlay
    uint8_t asyncLoading = 1; // lazy requests run across frames
    int32_t loadingSprite = -1;
    Mutex* mutex = nullptr;
    uint8_t initialised = 0;
};

// The runner's manager, created at start-up; null before.
extern TextureLoadManager* g_pTexLoadMan;

// Completion of a background file read and of a background decode: store
// what arrived in the request with that id (state 3 or 5, or 12; state 6 or
// 13). Data for a request that no longer exists is freed.
void TextureLoadRequestAsyncFunc(unsigned char* data, unsigned size, long requestId);
void TextureDecompressAsyncFunc(unsigned char* pixels, int width, int height, long requestId);

int GetNextTextureLoadRequestID();
int GetNextTextureGroupLoadRequestID();

// Runs g_pTexLoadMan->Process when there is a manager (the step's service).
void TextureLoadManager_Process();
// Tests: the manager's requests dropped and its settings back to their
// defaults, request ids from 0 (the manager itself stays).
void TextureLoadManager_Reset();
