// Asynchronous buffer saves and loads: the pending lists and groups, the
// request record, the transfers and the event map.
#include "engine/builtins/buffer_async.h"

#include <cstring>
#include <string>

#include "engine/builtins/buffer.h"
#include "engine/host/http/http_request.h"
#include "engine/script/code/builtin_args.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/files/file_whitelist.h"
#include "engine/support/files/load_save.h"
#include "engine/support/memory/memory_manager.h"

// One transfer of a request, newest first in its list.
struct SAsyncBuffer {
    SAsyncBuffer* m_pNext = nullptr;
    int m_Index = -1;            // loads: the buffer index
    char* m_pFilename = nullptr; // a copy (memory manager)
    uint8_t* m_pData = nullptr;  // saves: a copy of the bytes to write
    int m_Size = 0;              // saves: bytes copied; loads: bytes to load, -1 for all
    int m_Offset = 0;            // saves: the source offset; loads: the destination offset
};

namespace {

constexpr int kSaveLoadEvent = 72;

// The open group and the lists of the calls made since it began (at most one
// list holds records).
char* g_pGroupName = nullptr;
SAsyncBuffer* g_pPendingSaves = nullptr;
SAsyncBuffer* g_pPendingLoads = nullptr;

// Settings of buffer_async_group_option, kept for the run; apart from the save
// whitelist entry of "temprloc" nothing here reads them.
struct GroupOptions {
    std::string subtitle, slotTitle, ps4TitleId, ps4Fingerprint, ps5TitleId, ps5Fingerprint;
    bool showDialog = false;
    int savePadIndex = 0, saveSlotSize = 0, vitaOutOfSpaceMsg = 0, accountIndex = -1, psCreateBackup = 0;
    bool ps5NoSpaceDialog = false, ps5RetryWhenNoSpace = false;
};
GroupOptions g_GroupOptions;

void FreeRecords(SAsyncBuffer* record) {
    while (record != nullptr) {
        SAsyncBuffer* next = record->m_pNext;
        OV_FREE(record->m_pFilename);
        OV_FREE(record->m_pData);
        delete record;
        record = next;
    }
}

// Lowers the in-use count of each record's buffer, with the log lines of a
// count that cannot be given back.
void ReleaseInUse(const SAsyncBuffer* record) {
    for (; record != nullptr; record = record->m_pNext) {
        if (record->m_Index < 0 || record->m_Index >= BufferTableCapacity()) {
            rel_csol.Output("Attempting to dec buffer ref count on buffer with invalid index %d\n",
                            record->m_Index);
            continue;
        }
        IBuffer* buffer = GetIBuffer(record->m_Index);
        if (buffer == nullptr) {
            rel_csol.Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                            record->m_Index);
            continue;
        }
        if (buffer->m_RefCount <= 0) rel_csol.Output("Decrementing buffer ref count to less than zero\n");
        --buffer->m_RefCount;
    }
}

char* CopyText(const char* text) {
    return OvStrDup(text != nullptr ? text : "");
}

// "<folder>/<name>", or the name alone for an empty folder.
std::string JoinPath(const char* folder, const char* name) {
    if (folder == nullptr || folder[0] == '\0') return name;
    return std::string(folder) + "/" + name;
}

// The bytes of a load record's file (null when none could be read).
unsigned char* ReadLoadFile(const char* group, const char* name, unsigned* length) {
    const std::string path = JoinPath(group, name);
    if (LoadSave::SaveFileExists(path.c_str())) return LoadSave::ReadSaveFile(path.c_str(), length);
    unsigned char* bytes = LoadSave::ReadBundleFile(path.c_str(), length);
    if (bytes != nullptr) return bytes;
    if (LoadSave::SaveFileExists(name)) return LoadSave::ReadSaveFile(name, length);
    return LoadSave::ReadBundleFile(name, length);
}

// The buffer of a transfer call, or null after its error: the other kind of
// transfer is pending, or the index names no buffer.
IBuffer* TransferBuffer(const SAsyncBuffer* otherKind, int index) {
    if (otherKind != nullptr) {
        OvError("mixing async save and loads in the same group");
        return nullptr;
    }
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) OvError("Illegal Buffer Index %d", index);
    return buffer;
}

} // namespace

// The request of one call or group. The poll callback (Process) carries out
// every transfer in the first asynchronous phase that reaches it; the process
// callback (AsyncSaveLoadCreateUpdateMap) builds the event.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(SAsyncBuffer* records, const char* groupName, bool save)
        : HTTP_REQ_CONTEXT(nullptr, 0, AsyncSaveLoadCreateUpdateMap, nullptr, nullptr, false),
          m_pRecords(records), m_pGroupName(CopyText(groupName)), m_Save(save) {
        m_pPoll = Process;
    }
    // A load dropped before its event (shutdown, reset) still gives back its
    // in-use counts.
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override {
        ReleaseBuffers();
        FreeRecords(m_pRecords);
        OV_FREE(m_pGroupName);
    }

    void ReleaseBuffers() {
        if (m_Save || m_Released) return;
        m_Released = true;
        ReleaseInUse(m_pRecords);
    }

    void Save() {
        char folder[1024];
        LoadSave::_GetSaveFileName(folder, sizeof folder, m_pGroupName);
        for (const SAsyncBuffer* r = m_pRecords; r != nullptr; r = r->m_pNext) {
            const std::string path = JoinPath(folder, r->m_pFilename);
            if (!LoadSave::WriteFile(path.c_str(), r->m_pData, r->m_Size)) m_AsyncStatus = 0;
        }
    }

    void Load() {
        for (const SAsyncBuffer* r = m_pRecords; r != nullptr; r = r->m_pNext) {
            unsigned length = 0;
            unsigned char* bytes = ReadLoadFile(m_pGroupName, r->m_pFilename, &length);
            if (bytes == nullptr) {
                m_AsyncStatus = 0;
                continue;
            }
            IBuffer* buffer = GetIBuffer(r->m_Index);
            if (buffer != nullptr && length <= INT32_MAX)
                IBuffer::CopyMemoryToBuffer(buffer, bytes, static_cast<int>(length), 0, r->m_Size,
                                            r->m_Offset, true, false, false);
            OV_FREE(bytes);
        }
    }

    static void Process(HTTP_REQ_CONTEXT* request) {
        auto* self = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
        if (self->m_status == HTTP_STATUS_FINISHED) return;
        if (self->m_Save)
            self->Save();
        else
            self->Load();
        self->m_status = HTTP_STATUS_FINISHED;
    }

    SAsyncBuffer* m_pRecords;
    char* m_pGroupName;
    bool m_Save;
    int32_t m_AsyncStatus = 1; // 0 once a transfer failed
    int32_t m_AsyncError = 0;
    bool m_Released = false;
};

int KickAsyncBuffer(bool save, SAsyncBuffer* records, const char* groupName) {
    g_pPendingSaves = g_pPendingLoads = nullptr;
    if (!save) {
        int count = 0;
        for (const SAsyncBuffer* r = records; r != nullptr; r = r->m_pNext)
            ++count;
        bool inBundle = false;
        if (count >= 2)
            for (const SAsyncBuffer* r = records; r != nullptr && !inBundle; r = r->m_pNext) {
                rel_csol.Output("LOAD: checking file %s\n", r->m_pFilename);
                inBundle = LoadSave::BundleFileExists(r->m_pFilename);
            }
        rel_csol.Output("LOAD: numFiles %d, numBundleFiles %d\n", count, inBundle ? 1 : 0);
        if (inBundle) {
            // Give everything back before the error, which may throw.
            ReleaseInUse(records);
            FreeRecords(records);
            OvError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    HttpRequestsAndDsLock locks;
    auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(records, groupName, save);
    return request->m_id;
}

int AsyncSaveLoadCreateUpdateMap(HTTP_REQ_CONTEXT* request, void*, int* map) {
    auto* self = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    self->ReleaseBuffers();
    *map = CreateDsMap(3, "id", static_cast<double>(self->m_id), static_cast<const char*>(nullptr), "status",
                       static_cast<double>(self->m_AsyncStatus), static_cast<const char*>(nullptr), "error",
                       static_cast<double>(self->m_AsyncError), static_cast<const char*>(nullptr));
    return kSaveLoadEvent;
}

void F_BUFFER_Save_Async(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    SetReal(result, -1.0);
    const char* name = OvGetString(a.get(), 1);
    const int index = OvGetInt32(a.get(), 0);
    int offset = OvGetInt32(a.get(), 2);
    int size = OvGetInt32(a.get(), 3);
    IBuffer* buffer = TransferBuffer(g_pPendingLoads, index);
    if (buffer == nullptr) return;
    const int used = buffer->m_UsedSize;
    offset = offset < 0 ? 0 : (offset > used ? used : offset);
    if (size < 0 || static_cast<int64_t>(offset) + size > used) size = used - offset;
    auto* record = new SAsyncBuffer;
    record->m_pFilename = CopyText(name);
    // The bytes are taken now: later changes to the buffer do not reach the file.
    record->m_pData = static_cast<uint8_t*>(OV_ALLOC(static_cast<size_t>(size) + 1));
    if (size > 0) memcpy(record->m_pData, buffer->m_pData + offset, static_cast<size_t>(size));
    record->m_Size = size;
    record->m_Offset = offset;
    record->m_pNext = g_pPendingSaves;
    g_pPendingSaves = record;
    if (g_pGroupName == nullptr) SetReal(result, KickAsyncBuffer(true, g_pPendingSaves, "default"));
}

void F_BUFFER_Load_Async(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<4> a(argc, args, 4);
    SetReal(result, -1.0);
    const int index = OvGetInt32(a.get(), 0);
    const char* name = OvGetString(a.get(), 1);
    const int offset = OvGetInt32(a.get(), 2);
    const int size = OvGetInt32(a.get(), 3);
    IBuffer* buffer = TransferBuffer(g_pPendingSaves, index);
    if (buffer == nullptr) return;
    ++buffer->m_RefCount;
    auto* record = new SAsyncBuffer;
    record->m_Index = index;
    record->m_pFilename = CopyText(name);
    record->m_Size = size;
    record->m_Offset = offset;
    record->m_pNext = g_pPendingLoads;
    g_pPendingLoads = record;
    if (g_pGroupName == nullptr) SetReal(result, KickAsyncBuffer(false, g_pPendingLoads, "default"));
}

void F_BUFFER_Async_Group_Begin(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<1> a(argc, args, 1);
    const char* name = OvGetString(a.get(), 0);
    if (g_pGroupName != nullptr) {
        OvError("only one buffer group at a time");
        return;
    }
    if (strpbrk(name, " \t\r\n\\/") != nullptr) {
        OvError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_pGroupName = CopyText(name);
}

void F_BUFFER_Async_Group_End(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, -1.0);
    if (g_pGroupName == nullptr) {
        OvError("no matching buffer_group_begin");
        return;
    }
    const bool save = g_pPendingLoads == nullptr;
    SAsyncBuffer* records = save ? g_pPendingSaves : g_pPendingLoads;
    if (records == nullptr) {
        OvError("no content in group to save");
        return;
    }
    // The group closes before the hand-over, so a refused group (which raises
    // an error) does not stay open for ever.
    char* group = g_pGroupName;
    g_pGroupName = nullptr;
    g_GroupOptions.accountIndex = -1;
    struct FreeName {
        char* name;
        ~FreeName() { OV_FREE(name); }
    } freeName{group};
    SetReal(result, KickAsyncBuffer(save, records, group));
}

void F_BUFFER_Async_Group_Option(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BuiltinArgs<2> a(argc, args, 2);
    SetReal(result, 0.0);
    if ((a[0].kind & MASK_KIND_RVALUE) != VALUE_STRING) return;
    const std::string option = OvGetString(a.get(), 0);
    GroupOptions& o = g_GroupOptions;
    struct TextOption {
        const char* name;
        std::string* value;
    };
    const TextOption texts[] = {
        {"subtitle", &o.subtitle},      {"slottitle", &o.slotTitle},
        {"ps4_titleid", &o.ps4TitleId}, {"ps4_fingerprint", &o.ps4Fingerprint},
        {"ps5_titleid", &o.ps5TitleId}, {"ps5_fingerprint", &o.ps5Fingerprint},
    };
    for (const TextOption& t : texts)
        if (option == t.name) {
            *t.value = OvGetString(a.get(), 1);
            SetReal(result, 1.0);
            return;
        }
    struct IntOption {
        const char* name;
        int* value;
    };
    const IntOption ints[] = {{"savepadindex", &o.savePadIndex},
                              {"saveslotsize", &o.saveSlotSize},
                              {"vita_outofspace_msg", &o.vitaOutOfSpaceMsg},
                              {"accountindex", &o.accountIndex},
                              {"ps_create_backup", &o.psCreateBackup}};
    for (const IntOption& i : ints)
        if (option == i.name) {
            *i.value = OvGetInt32(a.get(), 1);
            return;
        }
    if (option == "showdialog") {
        o.showDialog = OvGetBool(a.get(), 1);
        SetReal(result, 1.0);
    } else if (option == "temprloc") {
        AddToWhiteList(&g_pSaveWhitelist, OvGetString(a.get(), 1), true);
    } else if (option == "ps5_nospace_dialog") {
        o.ps5NoSpaceDialog = OvGetInt32(a.get(), 1) != 0;
    } else if (option == "ps5_retrysavewhennospace") {
        o.ps5RetryWhenNoSpace = OvGetInt32(a.get(), 1) != 0;
    } else {
        rel_csol.Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option.c_str());
    }
}

void BufferAsync_Reset() {
    ReleaseInUse(g_pPendingLoads);
    FreeRecords(g_pPendingLoads);
    FreeRecords(g_pPendingSaves);
    g_pPendingLoads = g_pPendingSaves = nullptr;
    OV_FREE(g_pGroupName);
    g_pGroupName = nullptr;
    g_GroupOptions = GroupOptions();
}
