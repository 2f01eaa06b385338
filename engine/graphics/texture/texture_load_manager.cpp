// The texture load manager: request steps, the per-frame passes, group loads
// and unloads, aborting, and the completions of background reads and decodes.
#include "engine/graphics/texture/texture_load_manager.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/graphics/gl/textures.h"
#include "engine/graphics/gl/vertex_batcher.h"
#include "engine/graphics/image/image_decoders.h"
#include "engine/graphics/texture/texture_groups.h"
#include "engine/graphics/texture/texture_slots.h"
#include "engine/support/console.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/threads/thread.h"
#include "engine/support/threads/timing.h"

TextureLoadManager* g_pTexLoadMan = nullptr;

namespace {

int s_nextTextureRequestId = 0;
int s_nextGroupRequestId = 0;

constexpr size_t kFileNameSize = 260;
// Returned by a step that has set the state itself: a completion may have
// moved it on already, so it is not written again.
constexpr int32_t kStateSet = -1;

// Holds the manager's mutex (when it has one) for a scope.
class ManagerLock {
public:
    explicit ManagerLock(const TextureLoadManager* manager)
        : mutex_(manager != nullptr ? manager->mutex : nullptr) {
        if (mutex_ != nullptr) mutex_->Lock();
    }
    ~ManagerLock() {
        if (mutex_ != nullptr) mutex_->Unlock();
    }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;

private:
    Mutex* mutex_;
};

int NextId(int& counter) {
    const int id = counter;
    counter = counter == INT_MAX ? 0 : counter + 1;
    return id;
}

bool HasOwnTexture(const RTexture* r) {
    return r != nullptr && r->texture != nullptr && !r->borrowed;
}

void DropFileData(STextureLoadRequest* request) {
    MemoryManager::Free(request->fileData.exchange(nullptr));
    request->fileSize = 0;
}

void DropPixels(STextureLoadRequest* request) {
    MemoryManager::Free(request->pixels.exchange(nullptr));
}

// The page's file name into out; false when it does not fit.
bool PageFileName(const RTexture* r, char* out) {
    const TextureGroupInfo* group = TextureGroupInfo_GetFromIndex(r->groupIndex);
    int n;
    if (group != nullptr) {
        const char* name = group->name != nullptr ? group->name : "";
        const char* extension = group->extension != nullptr ? group->extension : "";
        if (group->directory != nullptr && group->directory[0] != '\0')
            n = snprintf(out, kFileNameSize, "%s/%s_%d%s", group->directory, name, int(r->groupFileIndex),
                         extension);
        else
            n = snprintf(out, kFileNameSize, "%s_%d%s", name, int(r->groupFileIndex), extension);
    } else {
        n = snprintf(out, kFileNameSize, "texture_%d.ovtex", r->dataIndex);
    }
    return n >= 0 && size_t(n) < kFileNameSize;
}

char* CopyText(const char* text) {
    const size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    memcpy(copy, text, n);
    return copy;
}

bool HasTag(const unsigned char* data, uint32_t size, const char* tag) {
    return data != nullptr && size >= 4 && memcmp(data, tag, 4) == 0;
}

// The state after a step that found the slot filled already.
int32_t AfterPresent(const STextureLoadRequest* request) {
    return request->upload ? kTexReqUpload : kTexReqDone;
}

int32_t Failed(STextureLoadRequest* request) {
    if (request->slotRecord != nullptr) request->slotRecord->loadFailed = 0xFFFFFFFFu;
    return kTexReqReadFailed;
}

// State 1: the file is looked up in the save area, then in the bundle.
int32_t StepStart(STextureLoadRequest* request, bool async) {
    RTexture* r = request->slotRecord;
    if (request->aborted) return kTexReqAborted;
    if (r == nullptr) return kTexReqInvalid;
    if (HasOwnTexture(r)) return AfterPresent(request);
    char name[kFileNameSize];
    if (!PageFileName(r, name)) {
        dbg_csol.Output("TextureLoadManager: the file name of texture %d does not fit %d characters\n",
                        request->slot, int(kFileNameSize - 1));
        return Failed(request);
    }
    MemoryManager::Free(request->fileName);
    request->fileName = CopyText(name);
    unsigned size = 0;
    unsigned char* data = LoadSave::SaveFileExists(name) ? LoadSave::ReadSaveFile(name, &size) : nullptr;
    if (data != nullptr) {
        request->fileData = data;
        request->fileSize = size;
        return async && request->upload ? kTexReqRead : kTexReqCreate;
    }
    if (!async) {
        data = LoadSave::ReadBundleFile(name, &size);
        if (data == nullptr) return Failed(request);
        request->fileData = data;
        request->fileSize = size;
        return kTexReqCreate;
    }
    // The completion may run inside the call: the state is set first.
    request->state = kTexReqReading;
    if (!LoadSave::ReadBundleFileAsync(name, TextureLoadRequestAsyncFunc, request->id))
        return Failed(request);
    return kStateSet;
}

// State 3: PNG and QOI pages decode on a job worker; other kinds are
// created at once and decoded at their first bind.
int32_t StepStartDecode(STextureLoadRequest* request) {
    if (request->aborted) {
        DropFileData(request);
        return kTexReqAborted;
    }
    if (HasOwnTexture(request->slotRecord)) {
        DropFileData(request);
        return AfterPresent(request);
    }
    const unsigned char* data = request->fileData;
    const uint32_t size = request->fileSize;
    if (data == nullptr) return Failed(request);
    const bool png = HasTag(data, size, "\x89PNG");
    if (!png && !HasTag(data, size, "fioq") && !HasTag(data, size, "2zoq")) return kTexReqCreate;
    request->decoder = png ? 1 : 2;
    // The completion may come before the call returns: the state is set first.
    request->state = kTexReqDecoding;
    const bool started = png ? ReadPNGFileAsync(data, size, TextureDecompressAsyncFunc, request->id, true)
                             : ReadQOIFFileAsync(data, size, TextureDecompressAsyncFunc, request->id, true);
    return started ? kStateSet : kTexReqCreate;
}

// Creates the page's texture from the file (which the texture keeps) and
// fills the slot with it.
Texture* CreatePage(STextureLoadRequest* request) {
    RTexture* r = request->slotRecord;
    const uint32_t size = request->fileSize;
    dbg_csol.Output("Loaded texture - %s - %d(%08x)\n", request->fileName != nullptr ? request->fileName : "",
                    int(size), size);
    ImageInfo info{};
    Texture* texture =
        Graphics::CreateTextureFromFile(request->fileData.exchange(nullptr), int(size), &info, 6, false);
    request->fileSize = 0;
    texture->slotId = request->slot;
    r->width = r->pageWidth = int16_t(info.width);
    r->height = r->pageHeight = int16_t(info.height);
    r->texelW = info.width > 0 ? 1.0f / float(info.width) : 1.0f;
    r->texelH = info.height > 0 ? 1.0f / float(info.height) : 1.0f;
    r->texture = texture;
    r->borrowed = 0;
    return texture;
}

// State 5: the texture is created from the file; it decodes at its first
// bind (or at the upload step).
int32_t StepCreate(STextureLoadRequest* request) {
    if (request->aborted) {
        DropFileData(request);
        return kTexReqAborted;
    }
    if (request->slotRecord == nullptr) return kTexReqInvalid;
    if (HasOwnTexture(request->slotRecord)) {
        DropFileData(request);
        return AfterPresent(request);
    }
    if (request->fileData.load() == nullptr) return Failed(request);
    CreatePage(request);
    return AfterPresent(request);
}

// State 6: the texture is created and uploaded from the decoded pixels.
int32_t StepDecoded(STextureLoadRequest* request) {
    if (request->aborted) {
        DropFileData(request);
        DropPixels(request);
        return kTexReqAborted;
    }
    if (request->slotRecord == nullptr) return kTexReqInvalid;
    if (HasOwnTexture(request->slotRecord)) {
        DropFileData(request);
        DropPixels(request);
        return kTexReqDone;
    }
    if (request->fileData.load() == nullptr) {
        DropPixels(request);
        return Failed(request);
    }
    Texture* texture = CreatePage(request);
    if (unsigned char* pixels = request->pixels.exchange(nullptr)) {
        Graphics::PrefetchTextureWithData(texture, pixels, request->pixelWidth, request->pixelHeight);
        MemoryManager::Free(pixels);
    }
    return kTexReqDone;
}

} // namespace

// --- requests --------------------------------------------------------------------------------------------

STextureLoadRequest::STextureLoadRequest(int s, bool u)
    : id(GetNextTextureLoadRequestID()), slot(s), upload(u) {}

STextureLoadRequest::~STextureLoadRequest() {
    MemoryManager::Free(fileName);
    // Whatever a step has not handed on or freed yet.
    DropFileData(this);
    DropPixels(this);
}

STextureGroupLoadRequest::STextureGroupLoadRequest(int g, bool u)
    : id(GetNextTextureGroupLoadRequestID()), group(g), upload(u) {}

int GetNextTextureLoadRequestID() {
    return NextId(s_nextTextureRequestId);
}

int GetNextTextureGroupLoadRequestID() {
    return NextId(s_nextGroupRequestId);
}

// --- the manager -----------------------------------------------------------------------------------------

TextureLoadManager::TextureLoadManager() = default;

TextureLoadManager::~TextureLoadManager() {
    {
        ManagerLock lock(this);
        m_textureRequests.DeleteAll();
        m_groupRequests.DeleteAll();
    }
    delete mutex;
    if (g_pTexLoadMan == this) g_pTexLoadMan = nullptr;
}

void TextureLoadManager::Init() {
    if (!initialised && mutex == nullptr) mutex = new Mutex("TextureLoadMutex");
    initialised = 1;
}

void TextureLoadManager::Shutdown() {
    AbortAllRequests();
}

void TextureLoadManager::Process() {
    ProcessTextureLoadRequests();
    ProcessTextureGroupLoadRequests();
}

void TextureLoadManager::ProcessTextureLoadRequest(STextureLoadRequest* request, bool async) {
    for (;;) {
        const int32_t state = request->state;
        int32_t next = state;
        switch (state) {
        case kTexReqNew:
            request->slotRecord = GR_Texture_Get_NoLoad(request->slot);
            next = request->slotRecord != nullptr ? kTexReqStarted : kTexReqInvalid;
            if (next == kTexReqStarted && async) {
                request->state = next;
                ManagerLock lock(this);
                m_textureRequests.InsertLast(request);
                return;
            }
            break;
        case kTexReqStarted:
            next = StepStart(request, async);
            break;
        case kTexReqReading:
        case kTexReqDecoding:
            // A completion moves it on; a synchronous caller waits for it.
            if (async) return;
            Timing_Sleep(1000, false);
            continue;
        case kTexReqRead:
            next = StepStartDecode(request);
            break;
        case kTexReqCreate:
            next = StepCreate(request);
            break;
        case kTexReqDecoded:
            next = StepDecoded(request);
            break;
        case kTexReqUpload:
            if (!request->aborted && HasOwnTexture(request->slotRecord))
                Graphics::PrefetchTexture(request->slotRecord->texture);
            next = request->aborted ? kTexReqAborted : kTexReqDone;
            break;
        case kTexReqReadFailed:
            // Also a read that completed with nothing.
            Failed(request);
            [[fallthrough]];
        case kTexReqDone:
        case kTexReqAborted:
        case kTexReqInvalid:
        case kTexReqDecodeFailed:
        case kTexReqFailed:
            GR_Refresh_Texture_Status(request->slot);
            next = kTexReqFinished;
            break;
        default:
            return;
        }
        if (next != kStateSet) request->state = next;
        if (async || next == kTexReqFinished) return;
    }
}

bool TextureLoadManager::ProcessTextureGroupLoadRequest(STextureGroupLoadRequest* request, bool async) {
    for (;;) {
        TextureGroupInfo* group = TextureGroupInfo_GetFromIndex(request->group);
        switch (request->state) {
        case kGroupReqNew:
            if (group == nullptr) {
                request->state = kGroupReqInvalid;
                break;
            }
            for (int i = 0; i < group->textureCount; ++i) {
                const int id = group->textures[i];
                if (GR_Texture_Get_NoLoad(id) == nullptr) continue;
                auto* texture = new STextureLoadRequest(id, request->upload);
                ProcessTextureLoadRequest(texture, async);
                if (!async) delete texture;
            }
            request->state = kGroupReqWaiting;
            if (async) {
                ManagerLock lock(this);
                m_groupRequests.InsertLast(request);
                return true;
            }
            break;
        case kGroupReqWaiting: {
            if (request->aborted) {
                request->state = kGroupReqAborted;
            } else if (group == nullptr) {
                request->state = kGroupReqInvalid;
            } else if (group->failed) {
                request->state = kGroupReqFailed;
            } else if (group->loaded && (!request->upload || group->uploaded)) {
                request->state = kGroupReqComplete;
            } else if (!async) {
                // Every page has run to its end: a group that is still not
                // complete cannot become so by waiting.
                request->state = kGroupReqFailed;
            }
            break;
        }
        case kGroupReqComplete:
        case kGroupReqAborted:
            request->state = kGroupReqFinished;
            return true;
        case kGroupReqInvalid:
        case kGroupReqFailed:
            request->state = kGroupReqFinished;
            return false;
        default:
            return false;
        }
        if (async) return false;
    }
}

namespace {

// One step of every request of a list, in order; a request that reaches
// `finished` leaves the list and is deleted.
template <typename Request, typename Step>
void StepEveryRequest(LinkedList<Request>& list, int32_t finished, Step step) {
    for (Request* request = list.m_pFirst; request != nullptr;) {
        Request* next = request->m_pNext;
        step(request);
        if (request->state == finished) {
            list.Remove(request);
            delete request;
        }
        request = next;
    }
}

} // namespace

void TextureLoadManager::ProcessTextureLoadRequests() {
    ManagerLock lock(this);
    StepEveryRequest(m_textureRequests, kTexReqFinished,
                     [this](STextureLoadRequest* r) { ProcessTextureLoadRequest(r, true); });
}

void TextureLoadManager::ProcessTextureGroupLoadRequests() {
    ManagerLock lock(this);
    StepEveryRequest(m_groupRequests, kGroupReqFinished,
                     [this](STextureGroupLoadRequest* r) { ProcessTextureGroupLoadRequest(r, true); });
}

// --- groups ----------------------------------------------------------------------------------------------

bool TextureLoadManager::LoadGroup(int index, bool upload, bool async) {
    TextureGroupInfo* group = TextureGroupInfo_GetFromIndex(index);
    if (group == nullptr) {
        dbg_csol.Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", index);
        return false;
    }
    if (group->loaded && (!upload || group->uploaded)) return false;
    if (GetTextureGroupLoadRequestInProgress(index, upload) != -1) return false;
    auto* request = new STextureGroupLoadRequest(index, upload);
    ProcessTextureGroupLoadRequest(request, async);
    if (async) return false;
    delete request;
    return group->loaded && (!upload || group->uploaded);
}

bool TextureLoadManager::LoadGroup(const char* name, bool upload, bool async) {
    int index = -1;
    if (TextureGroupInfo_Find(name, &index) == nullptr) {
        dbg_csol.Output("TextureLoadManager::LoadGroup(): Texture group %s not found\n",
                        name != nullptr ? name : "");
        return false;
    }
    return LoadGroup(index, upload, async);
}

bool TextureLoadManager::UnloadGroup(int index) {
    TextureGroupInfo* group = TextureGroupInfo_GetFromIndex(index);
    if (group == nullptr) {
        dbg_csol.Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", index);
        return false;
    }
    if (group->loadType == 0) {
        dbg_csol.Output(
            "TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
            group->name != nullptr ? group->name : "");
        return false;
    }
    AbortTextureGroupLoadRequests(index, true);
    Graphics::Flush();
    // Only pages of the game data's texture chunk: the skeleton atlas pages
    // a group lists belong to their skeletons.
    for (int i = 0; i < group->textureCount; ++i) {
        const RTexture* r = GR_Texture_Get_NoLoad(group->textures[i]);
        if (r != nullptr && r->dataIndex != -1) GR_Texture_Free(group->textures[i]);
    }
    TextureGroupInfo_RefreshTextureState(index);
    return true;
}

bool TextureLoadManager::UnloadGroup(const char* name) {
    int index = -1;
    if (TextureGroupInfo_Find(name, &index) == nullptr) {
        dbg_csol.Output("TextureLoadManager::UnloadGroup(): Texture group %s not found\n",
                        name != nullptr ? name : "");
        return false;
    }
    return UnloadGroup(index);
}

// --- aborting and lookups --------------------------------------------------------------------------------

void TextureLoadManager::AbortAllRequests() {
    ManagerLock lock(this);
    for (STextureLoadRequest* r = m_textureRequests.m_pFirst; r != nullptr; r = r->m_pNext)
        AbortTextureLoadRequest(r, true);
    for (STextureGroupLoadRequest* r = m_groupRequests.m_pFirst; r != nullptr; r = r->m_pNext)
        AbortTextureGroupLoadRequest(r, true);
}

void TextureLoadManager::AbortTextureLoadRequest(STextureLoadRequest* request, bool cascade) {
    if (request == nullptr) return;
    ManagerLock lock(this);
    request->aborted = true;
    if (!cascade) return;
    const RTexture* r = GR_Texture_Get_NoLoad(request->slot);
    if (r != nullptr && r->groupIndex >= 0) AbortTextureGroupLoadRequests(r->groupIndex, false);
}

void TextureLoadManager::AbortTextureLoadRequests(int slot, bool cascade) {
    ManagerLock lock(this);
    for (STextureLoadRequest* r = m_textureRequests.m_pFirst; r != nullptr; r = r->m_pNext)
        if (r->slot == slot) AbortTextureLoadRequest(r, cascade);
}

void TextureLoadManager::AbortTextureGroupLoadRequest(STextureGroupLoadRequest* request, bool cascade) {
    if (request == nullptr) return;
    ManagerLock lock(this);
    request->aborted = true;
    if (!cascade) return;
    if (const TextureGroupInfo* group = TextureGroupInfo_GetFromIndex(request->group))
        for (int i = 0; i < group->textureCount; ++i)
            AbortTextureLoadRequests(group->textures[i], false);
}

void TextureLoadManager::AbortTextureGroupLoadRequests(int group, bool cascade) {
    ManagerLock lock(this);
    for (STextureGroupLoadRequest* r = m_groupRequests.m_pFirst; r != nullptr; r = r->m_pNext)
        if (r->group == group) AbortTextureGroupLoadRequest(r, cascade);
}

STextureLoadRequest* TextureLoadManager::GetTextureLoadRequest(int id) {
    ManagerLock lock(this);
    for (STextureLoadRequest* r = m_textureRequests.m_pFirst; r != nullptr; r = r->m_pNext)
        if (r->id == id) return r;
    return nullptr;
}

STextureGroupLoadRequest* TextureLoadManager::GetTextureGroupLoadRequest(int id) {
    ManagerLock lock(this);
    for (STextureGroupLoadRequest* r = m_groupRequests.m_pFirst; r != nullptr; r = r->m_pNext)
        if (r->id == id) return r;
    return nullptr;
}

// A request that has reached its end (done, aborted or failed) only waits for
// its status refresh and removal: it no longer counts as in progress.
int TextureLoadManager::GetTextureLoadRequestInProgress(int slot, bool uploadOnly) {
    ManagerLock lock(this);
    for (const STextureLoadRequest* r = m_textureRequests.m_pFirst; r != nullptr; r = r->m_pNext)
        if (r->slot == slot && r->state < kTexReqDone && (!uploadOnly || r->upload)) return r->id;
    return -1;
}

int TextureLoadManager::GetTextureGroupLoadRequestInProgress(int group, bool uploadOnly) {
    ManagerLock lock(this);
    for (const STextureGroupLoadRequest* r = m_groupRequests.m_pFirst; r != nullptr; r = r->m_pNext)
        if (r->group == group && r->state < kGroupReqComplete && (!uploadOnly || r->upload)) return r->id;
    return -1;
}

// --- completions (any thread) ----------------------------------------------------------------------------

namespace {

// Runs update on the request with that id, under the manager's mutex; when
// the request is gone, nobody waits for the bytes any more and they are freed.
template <typename Update> void Complete(long requestId, unsigned char* bytes, Update update) {
    TextureLoadManager* manager = g_pTexLoadMan;
    ManagerLock lock(manager);
    STextureLoadRequest* request =
        manager != nullptr ? manager->GetTextureLoadRequest(int(requestId)) : nullptr;
    if (request == nullptr)
        MemoryManager::Free(bytes);
    else
        update(request);
}

} // namespace

void TextureLoadRequestAsyncFunc(unsigned char* data, unsigned size, long requestId) {
    Complete(requestId, data, [&](STextureLoadRequest* request) {
        if (data != nullptr && size != 0) {
            request->fileData = data;
            request->fileSize = size;
            request->state = request->upload ? kTexReqRead : kTexReqCreate;
        } else {
            MemoryManager::Free(data);
            request->state = kTexReqReadFailed;
        }
    });
}

void TextureDecompressAsyncFunc(unsigned char* pixels, int width, int height, long requestId) {
    Complete(requestId, pixels, [&](STextureLoadRequest* request) {
        if (pixels != nullptr) {
            request->pixels = pixels;
            request->pixelWidth = width;
            request->pixelHeight = height;
            request->state = kTexReqDecoded;
        } else {
            request->state = kTexReqDecodeFailed;
        }
    });
}

// --- program and tests -----------------------------------------------------------------------------------

void TextureLoadManager_Process() {
    if (g_pTexLoadMan != nullptr) g_pTexLoadMan->Process();
}

void TextureLoadManager_Reset() {
    if (TextureLoadManager* manager = g_pTexLoadMan) {
        ManagerLock lock(manager);
        manager->m_textureRequests.DeleteAll();
        manager->m_groupRequests.DeleteAll();
        manager->autoLoad = 1;
        manager->debugDisplay = 0;
        manager->asyncLoading = 1;
        manager->loadingSprite = -1;
    }
    s_nextTextureRequestId = 0;
    s_nextGroupRequestId = 0;
}
