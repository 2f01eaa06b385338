// Native libraries: loading, binding by name and calls by signature.
#include "engine/support/files/native_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/builtins/ds_builtins.h"
#include "engine/host/http/http_request.h"
#include "engine/support/files/load_save.h"
#include "engine/support/console.h"
#include "engine/script/value/conversions.h"
#include "engine/script/value/ref_string.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/run_globals.h"
#include "engine/support/support_services.h"

cOwningArrayDelete<DLL_RFunction*> function_loaded;
int function_number = 0;
bool ExtDisabled = false;

DLL_RFunction::DLL_RFunction()
    : path(nullptr), handle(nullptr), name(nullptr), entry(nullptr), kind(0), argc(0), types{}, result(0) {}

DLL_RFunction::~DLL_RFunction() {
    OvStrFree(path);
    OvStrFree(name);
}

namespace {

constexpr size_t kPathSize = 1024;
constexpr int kGrowBy = 5;
constexpr int kMaxMixedArguments = 4;

using BuiltinFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The linker name of a function with the builtin signature.
std::string BuiltinName(const char* name) {
    char buffer[512];
    snprintf(buffer, sizeof buffer, "_Z%zu%sR6RValueP9CInstanceS2_iPS_", strlen(name), name);
    return buffer;
}

// The entry of name, else of its builtin-signature name (*builtin set).
void* Resolve(void* handle, const char* name, bool* builtin) {
    *builtin = false;
    if (void* entry = dlsym(handle, name)) return entry;
    void* entry = dlsym(handle, BuiltinName(name).c_str());
    *builtin = entry != nullptr;
    return entry;
}

// The last record loaded from path that still holds its library, or null.
DLL_RFunction* LastOpenRecordFor(const char* path) {
    for (int i = function_number - 1; i >= 0; --i) {
        DLL_RFunction* f = function_loaded.m_pArray[i];
        if (f != nullptr && f->handle != nullptr && strcmp(f->path, path) == 0) return f;
    }
    return nullptr;
}

bool HandleInUse(void* handle) {
    for (int i = 0; i < function_number; ++i) {
        DLL_RFunction* f = function_loaded.m_pArray[i];
        if (f != nullptr && f->handle == handle) return true;
    }
    return false;
}

// TryLoadModule, then for "x.ext" the files "x.so" and "libx.so". The path
// that loaded is left in path.
void* LoadWithFallbacks(const char* library, char* path) {
    if (void* handle = TryLoadModule(library, path, kPathSize)) return handle;
    const char* dot = strrchr(library, '.');
    if (dot == nullptr) return nullptr;
    std::string stem(library, (size_t)(dot - library));
    for (const char* pattern : {"%s.so", "lib%s.so"}) {
        char name[kPathSize];
        snprintf(name, sizeof name, pattern, stem.c_str());
        if (void* handle = TryLoadModule(name, path, kPathSize)) return handle;
    }
    return nullptr;
}

int AddRecord(DLL_RFunction* f) {
    if (function_number >= (int)function_loaded.m_length) {
        size_t length = (size_t)function_loaded.m_length + kGrowBy;
        void* items = MemoryManager::ReAlloc(function_loaded.m_pArray, sizeof(DLL_RFunction*) * length,
                                             __FILE__, __LINE__, false);
        if (items == nullptr) return -1;
        function_loaded.m_pArray = static_cast<DLL_RFunction**>(items);
        function_loaded.m_length = length;
    }
    function_loaded.m_pArray[function_number] = f;
    return function_number++;
}

// --- calling by signature ------------------------------------------------------
// Each argument is a double or a text; the template picks the C type of every
// position from the record's types, so the entry is called with exactly the
// declared arguments, in order (2^n instantiations for n arguments).
template <typename R, int N, typename... A>
R CallMixed(void* entry, const int32_t* types, const double* reals, char* const* texts, A... args) {
    constexpr int i = (int)sizeof...(A);
    if constexpr (i == N) {
        return reinterpret_cast<R (*)(A...)>(entry)(args...);
    } else {
        if (types[i] == 0) return CallMixed<R, N>(entry, types, reals, texts, args..., reals[i]);
        return CallMixed<R, N>(entry, types, reals, texts, args..., static_cast<const char*>(texts[i]));
    }
}

template <typename R>
R CallMixedCount(void* entry, int argc, const int32_t* types, const double* reals, char* const* texts) {
    switch (argc) {
    case 0:
        return CallMixed<R, 0>(entry, types, reals, texts);
    case 1:
        return CallMixed<R, 1>(entry, types, reals, texts);
    case 2:
        return CallMixed<R, 2>(entry, types, reals, texts);
    case 3:
        return CallMixed<R, 3>(entry, types, reals, texts);
    default:
        return CallMixed<R, 4>(entry, types, reals, texts);
    }
}

template <typename R, size_t... I> R CallReals(void* entry, const double* reals, std::index_sequence<I...>) {
    return reinterpret_cast<R (*)(decltype((void)I, 0.0)...)>(entry)(reals[I]...);
}

template <typename R> R CallRealCount(void* entry, int argc, const double* reals) {
    switch (argc) {
    case 5:
        return CallReals<R>(entry, reals, std::make_index_sequence<5>{});
    case 6:
        return CallReals<R>(entry, reals, std::make_index_sequence<6>{});
    case 7:
        return CallReals<R>(entry, reals, std::make_index_sequence<7>{});
    case 8:
        return CallReals<R>(entry, reals, std::make_index_sequence<8>{});
    case 9:
        return CallReals<R>(entry, reals, std::make_index_sequence<9>{});
    case 10:
        return CallReals<R>(entry, reals, std::make_index_sequence<10>{});
    case 11:
        return CallReals<R>(entry, reals, std::make_index_sequence<11>{});
    case 12:
        return CallReals<R>(entry, reals, std::make_index_sequence<12>{});
    case 13:
        return CallReals<R>(entry, reals, std::make_index_sequence<13>{});
    case 14:
        return CallReals<R>(entry, reals, std::make_index_sequence<14>{});
    case 15:
        return CallReals<R>(entry, reals, std::make_index_sequence<15>{});
    default:
        return CallReals<R>(entry, reals, std::make_index_sequence<16>{});
    }
}

// The record for a call by signature, or null (result left the number 0).
DLL_RFunction* SignatureRecord(int id) {
    if (ExtDisabled) return nullptr;
    DLL_RFunction* f = DLL_GetFunc(id);
    return f != nullptr && f->handle != nullptr ? f : nullptr;
}

void StoreResult(DLL_RFunction* f, RValue* result, double number, const char* text) {
    // The result becomes a number or a string: a result type other than 0 and 1
    // is a text too, never a kind word of its own.
    if (f->result != 0)
        OvCreateString(result, text);
    else
        SetReal(*result, number);
}

using RegisterCallbacksFn = void (*)(void*, void*, void*, void*);

} // namespace

void* TryLoadModule(const char* name, char* path, size_t pathSize) {
    if (name == nullptr || path == nullptr || pathSize == 0) return nullptr;
    if (g_fDownloadedGame) {
        // A downloaded package's code is not checked by anyone: none of it runs.
        rel_csol.Output("error trying to load %s - native libraries are off for a downloaded game\n", name);
        return nullptr;
    }
    size_t size = pathSize < kPathSize ? pathSize : kPathSize;
    if (LoadSave::SaveFileExists(name)) {
        LoadSave::_GetSaveFileName(path, (int)size, name);
    } else if (LoadSave::BundleFileExists(name)) {
        LoadSave::_GetBundleFileName(path, (int)size, name);
    } else {
        // Beside the executable.
        std::string exe = GetExeName() != nullptr ? GetExeName() : "";
        size_t slash = exe.rfind('/');
        std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
        snprintf(path, size, "%s/%s", dir.c_str(), name);
    }
    if (DLL_RFunction* f = LastOpenRecordFor(path)) return f->handle;
    void* handle = dlopen(path, RTLD_LAZY);
    if (handle == nullptr) {
        const char* error = dlerror();
        rel_csol.Output("error trying to load %s - %s\n", path, error != nullptr ? error : "");
    }
    return handle;
}

int DLL_Define(const char* library, const char* name, int kind, int argc, const int* types, int result) {
    if (library == nullptr || name == nullptr) return -1;
    if (argc < 0 || argc > DLL_MAX_ARGUMENTS) return -1;
    if (argc > kMaxMixedArguments)
        for (int i = 0; i < argc; ++i)
            if (types != nullptr && types[i] != 0) return -1;

    char path[kPathSize];
    void* handle = LoadWithFallbacks(library, path);
    if (handle == nullptr) return -1;

    // An open record of the same path and name takes the new signature. A
    // record whose library was freed is left alone: its entry is gone.
    for (int i = function_number - 1; i >= 0; --i) {
        DLL_RFunction* f = function_loaded.m_pArray[i];
        if (f == nullptr || f->handle == nullptr || strcmp(f->path, path) != 0 || strcmp(f->name, name) != 0)
            continue;
        f->argc = argc;
        for (int k = 0; k < argc; ++k)
            f->types[k] = types != nullptr ? types[k] : 0;
        f->result = result;
        return i;
    }

    bool builtin = false;
    void* entry = Resolve(handle, name, &builtin);
    if (entry == nullptr) {
        // A library opened only for this binding is released again.
        if (!HandleInUse(handle)) dlclose(handle);
        return -1;
    }
    DLL_RFunction* f = new DLL_RFunction();
    f->path = OvStrDup(path);
    f->name = OvStrDup(name);
    f->handle = handle;
    f->entry = entry;
    f->kind = builtin ? 2 : kind;
    f->argc = argc;
    for (int k = 0; k < argc; ++k)
        f->types[k] = types != nullptr ? types[k] : 0;
    f->result = result;
    int id = AddRecord(f);
    if (id < 0) {
        delete f;
        if (!HandleInUse(handle)) dlclose(handle);
        return -1;
    }
    if (strstr(name, "RegisterCallbacks") != nullptr) {
        using AddRealFn = bool (*)(int, const char*, double);
        using AddTextFn = bool (*)(int, const char*, const char*);
        reinterpret_cast<RegisterCallbacksFn>(entry)(
            reinterpret_cast<void*>(&CreateAsynEventWithDSMap), reinterpret_cast<void*>(&CreateDsMap),
            reinterpret_cast<void*>(static_cast<AddRealFn>(&F_DsMapAdd_Internal)),
            reinterpret_cast<void*>(static_cast<AddTextFn>(&F_DsMapAdd_Internal)));
    }
    return id;
}

DLL_RFunction* DLL_GetFunc(int id) {
    if ((uint32_t)id >= function_loaded.m_length || (uint32_t)id >= (uint32_t)function_number) return nullptr;
    return function_loaded.m_pArray[id];
}

void DLL_Free(const char* path) {
    if (path == nullptr) return;
    void* closed = nullptr;
    for (int i = 0; i < function_number; ++i) {
        DLL_RFunction* f = function_loaded.m_pArray[i];
        if (f == nullptr || f->handle == nullptr || strcmp(f->path, path) != 0) continue;
        if (closed == nullptr) {
            closed = f->handle;
            dlclose(closed);
        }
        f->handle = nullptr;
    }
}

void DLL_Free_All() {
    for (int i = 0; i < function_number; ++i) {
        DLL_RFunction* f = function_loaded.m_pArray[i];
        // Copy the path: DLL_Free compares every record against it.
        if (f != nullptr && f->handle != nullptr) DLL_Free(std::string(f->path).c_str());
    }
}

void FINALIZATION_Support_DLL() {
    DLL_Free_All();
}

void DLL_Reset() {
    DLL_Free_All();
    for (int i = 0; i < function_number; ++i) {
        delete function_loaded.m_pArray[i];
        function_loaded.m_pArray[i] = nullptr;
    }
    function_number = 0;
}

void DLL_Call(CInstance* self, CInstance* other, int id, int argc, RValue* args, RValue* result) {
    SetReal(*result, 0.0);
    DLL_RFunction* f = DLL_GetFunc(id);
    if (f == nullptr || f->handle == nullptr) return;
    if (f->kind == 2) {
        reinterpret_cast<BuiltinFn>(f->entry)(*result, self, other, argc, args);
        return;
    }
    if (f->kind > 2 || argc != f->argc || argc < 0 || argc > DLL_MAX_ARGUMENTS) return;

    double reals[DLL_MAX_ARGUMENTS + 1] = {};
    char* texts[DLL_MAX_ARGUMENTS + 1] = {};
    for (int i = 0; i < argc; ++i) {
        const RValue& a = args[i];
        switch (a.kind & MASK_KIND_RVALUE) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            reals[i] = OvGetReal(args, i);
            break;
        case VALUE_STRING:
            texts[i] = a.pRefString != nullptr ? const_cast<char*>(a.pRefString->m_thing) : nullptr;
            break;
        default:
            if (a.kind == VALUE_PTR) texts[i] = static_cast<char*>(a.ptr);
            break;
        }
    }
    if (f->kind == 1) {
        if (argc > kMaxMixedArguments)
            Call_Real_std(id, reals, result);
        else
            Call_Normal_std(id, reals, texts, result);
    } else {
        if (argc > kMaxMixedArguments)
            Call_Real(id, reals, result);
        else
            Call_Normal(id, reals, texts, result);
    }
}

void Call_Real(int id, const double* reals, RValue* result) {
    DLL_RFunction* f = SignatureRecord(id);
    if (f == nullptr || f->argc <= kMaxMixedArguments || f->argc > DLL_MAX_ARGUMENTS) return;
    if (f->result != 0)
        StoreResult(f, result, 0.0, CallRealCount<const char*>(f->entry, f->argc, reals));
    else
        StoreResult(f, result, CallRealCount<double>(f->entry, f->argc, reals), nullptr);
}

void Call_Real_std(int id, const double* reals, RValue* result) {
    Call_Real(id, reals, result);
}

void Call_Normal(int id, const double* reals, char* const* texts, RValue* result) {
    DLL_RFunction* f = SignatureRecord(id);
    if (f == nullptr || f->argc < 0 || f->argc > kMaxMixedArguments) return;
    if (f->result != 0)
        StoreResult(f, result, 0.0, CallMixedCount<const char*>(f->entry, f->argc, f->types, reals, texts));
    else
        StoreResult(f, result, CallMixedCount<double>(f->entry, f->argc, f->types, reals, texts), nullptr);
}

void Call_Normal_std(int id, const double* reals, char* const* texts, RValue* result) {
    Call_Normal(id, reals, texts, result);
}

int DLL_CallInitFunction(const char* file, const char* function, const char* argument) {
    if (file == nullptr || function == nullptr) return -1;
    char path[kPathSize];
    void* handle = LoadWithFallbacks(file, path);
    if (handle == nullptr) return -1;
    bool builtin = false;
    void* entry = Resolve(handle, function, &builtin);
    if (entry == nullptr) return -1;
    if (builtin) {
        // A builtin-signature function takes script values, not a bare text.
        RValue result;
        InitReal(result, 0.0);
        RValue text;
        InitUndefined(text);
        OvCreateString(&text, argument != nullptr ? argument : "");
        reinterpret_cast<BuiltinFn>(entry)(result, nullptr, nullptr, 1, &text);
        FREE_RValue(&text);
        FREE_RValue(&result);
    } else {
        reinterpret_cast<void (*)(const char*)>(entry)(argument);
    }
    return 0;
}

void DLL_CallInitFunctionMulti(const char* files, const char* function, const char* argument) {
    std::string list = files != nullptr ? files : "";
    size_t start = 0;
    while (start <= list.size() && !list.empty()) {
        size_t bar = list.find('|', start);
        std::string name = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!name.empty() &&
            (LoadSave::SaveFileExists(name.c_str()) || LoadSave::BundleFileExists(name.c_str()))) {
            DLL_CallInitFunction(name.c_str(), function, argument);
            return;
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    dbg_csol.Output("Failed to initialized extension, tried files: %s.\n", list.c_str());
}

void Ext_Call(CInstance* self, CInstance* other, int id, int argc, RValue* args, RValue* result) {
    g_SupportServices.extensionCallDLLFunction(self, other, id - DLL_EXTENSION_ID_BASE, argc, args, result);
}
