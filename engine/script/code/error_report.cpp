// Assembling error reports: the headline by event kind, the long message, the
// error struct, the last handler of uncaught exceptions and compile errors.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/runner/rooms/room_table.h"
#include "engine/support/run_globals.h"
#include "engine/script/code/code.h"
#include "engine/script/value/conversions.h"
#include "engine/script/instance/events.h"
#include "engine/script/code/function_table.h"
#include "engine/script/object/global_roots.h"
#include "engine/script/instance/object_definition.h"
#include "engine/script/object/object_base.h"
#include "engine/script/object/object_model.h"
#include "engine/script/code/ov_error.h"
#include "engine/script/value/ov_rvalue.h"
#include "engine/script/value/script_array.h"
#include "engine/script/code/variable_names.h"
#include "engine/sequence/timeline.h"
#include "engine/support/memory/memory_manager.h"
#include "engine/support/memory/scoped_block.h"
#include "engine/support/ov_assert.h"
#include "engine/script/script_services.h"
#include "engine/script/vm/vm_debug.h"

void Error_RememberMessage(const char* message);

SOvStackTrace** g_ppOvStackTrace = &SOvStackTrace::s_pStart;
RValue g_unhandledException = {{0}, 0, VALUE_UNSET};

static constexpr size_t kHeadlineSize = 32768;

namespace {

// Memory-manager texts freed on every path out of a report.
struct StackLines {
    char** lines = nullptr;
    int count = 0;
    ~StackLines() {
        for (int i = 0; i < count; ++i)
            MemoryManager::Free(lines[i]);
        MemoryManager::Free(lines);
    }
};

char* FormatAlloc(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* FormatAlloc(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) n = 0;
    char* out =
        static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(n) + 1, __FILE__, __LINE__, false));
    va_start(args, format);
    vsnprintf(out, static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    return out;
}

// A looked-up name that must exist: a lookup answering null is an assertion
// (the report then says "<undefined>").
const char* RequiredName(const char* name, const char* what) {
    OV_ASSERT_NAMED(name != nullptr, what, "Files/Code/Code_Errors", 0);
    return name != nullptr ? name : "<undefined>";
}

// The number formed by the trailing decimal digits of a name (0 without any).
int TrailingNumber(const char* name) {
    const char* end = name + strlen(name);
    const char* p = end;
    while (p > name && p[-1] >= '0' && p[-1] <= '9')
        --p;
    return atoi(p);
}

void WriteHeadline(char* out, const char* message, int action) {
    if (message == nullptr) message = "";
    switch (Current_Event_Type) {
    case 100000: {
        const char* tln = RequiredName(TimeLine_Name(Current_Object), "tln != NULL");
        snprintf(out, kHeadlineSize, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                 "", action, Current_Event_Number, tln, message);
        break;
    }
    case -1: {
        const char* kind = g_ShaderVorP ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                        : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        snprintf(out, kHeadlineSize, "%s%s\n\n\n%s\n", kind, g_ShaderErrorName ? g_ShaderErrorName : "",
                 message);
        break;
    }
    case -2: {
        const char* room = RequiredName(Room_Name(Current_Room), "room != NULL");
        snprintf(out, kHeadlineSize, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "", room,
                 message);
        break;
    }
    default: {
        const char* evtype =
            RequiredName(Get_Event_Name(Current_Event_Type, Current_Event_Number), "evtype != NULL");
        const char* obn = RequiredName(Object_Name(Current_Object), "obn != NULL");
        snprintf(out, kHeadlineSize, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "",
                 action, evtype, obn, message);
        break;
    }
    }
}

OvObjectBase* NewPlainStruct() {
    return OvObjectBase::Alloc(g_nInstanceVariables, static_cast<int>(VALUE_UNSET), OBJECT_KIND_STRUCT,
                               false);
}

OvObjectBase* s_exceptionPrototype = nullptr;

// The shared prototype of error structs, made once and kept as a global root.
OvObjectBase* ExceptionPrototype() {
    OvObjectBase*& proto = s_exceptionPrototype;
    if (proto != nullptr) return proto;
    proto = NewPlainStruct();
    proto->m_pPrototype = nullptr;
    proto->m_pClassName = "[[OvFRLException]]";
    proto->m_flags |= OBJ_FLAG_EXTENSIBLE;
    proto->Add("toString", JS_SetupFunction(F_FRL_Object_prototype_toString, 0, false), 6);
    AddGlobalObject(proto);
    return proto;
}

// Own member of a struct by name, without creating the name or the cell.
const RValue* Member(OvObjectBase* obj, const char* name) {
    int slot = Code_Variable_Find_Slot_From_Name(obj, name);
    if (slot < 0) return nullptr;
    return obj->InternalReadOvVar(slot);
}

const char* StringOf(const RValue* v) {
    if (v == nullptr || (v->kind & MASK_KIND_RVALUE) != VALUE_STRING || v->pRefString == nullptr)
        return nullptr;
    return v->pRefString->get() ? v->pRefString->get() : "";
}

// The text form of a value, appended to the console followed by "\n".
void OutputValueText(TErrStreamConsole& con, const RValue* v) {
    ScopedBlock<char> buffer;
    char* pos = nullptr;
    int capacity = 0;
    STRING_RValue(&pos, buffer.slot(), &capacity, v);
    con.Output("%s\n", buffer.get() ? buffer.get() : "");
}

void AssembleUncaughtText(TErrStreamConsole& con, const RValue& value) {
    OvObjectBase* obj = (value.kind & MASK_KIND_RVALUE) == VALUE_OBJECT ? value.pObj : nullptr;
    bool errorStruct =
        obj != nullptr && obj->m_pClassName != nullptr && strcmp(obj->m_pClassName, "OvFRLException") == 0;
    if (!errorStruct) {
        // An engine error object (name and message) reads "name: message".
        const char* name = obj ? StringOf(Member(obj, "name")) : nullptr;
        const char* message = obj ? StringOf(Member(obj, "message")) : nullptr;
        if (name != nullptr && message != nullptr)
            con.Output("%s: %s\n", name, message);
        else
            OutputValueText(con, &value);
        return;
    }
    static const char kHashes[] =
        "############################################################################################\n";
    static_assert(sizeof kHashes == 94, "92 '#' and a line feed");
    const char* longMessage = StringOf(Member(obj, "longMessage"));
    con.Output("%s", kHashes);
    con.Output("%s", longMessage ? longMessage : "");
    con.Output("%s", kHashes);
    const RValue* stack = Member(obj, "stacktrace");
    if (stack != nullptr && (stack->kind & MASK_KIND_RVALUE) == VALUE_ARRAY && stack->pRefArray != nullptr) {
        RefDynamicArrayOfRValue* a = stack->pRefArray;
        for (int i = 0; i < Array_GetLength(a); ++i) {
            const char* line = StringOf(Array_GetEntry(a, i));
            con.Output("%s\n", line ? line : "");
        }
    }
}

} // namespace

// --- the exception --------------------------------------------------------------

void Error_ForgetPrototype() {
    s_exceptionPrototype = nullptr;
}

OvFRLException::OvFRLException(CInstance* self, CInstance* other, const char* message,
                               const char* longMessage, const char* script, int line, char** stackLines,
                               int stackCount) {
    (void)self;
    (void)other;
    OvObjectBase* proto = ExceptionPrototype();
    OvObjectBase* obj = NewPlainStruct();
    obj->m_pClassName = "OvFRLException";
    obj->m_pPrototype = proto;
    m_value.v64 = 0;
    m_value.pObj = obj;
    m_value.flags = 0;
    m_value.kind = VALUE_OBJECT;
    obj->Add("message", message ? message : "", 7);
    obj->Add("longMessage", longMessage ? longMessage : "", 7);
    obj->Add("script", script ? script : "", 7);
    obj->Add("line", static_cast<double>(line), 7);
    if (stackCount > 0 && stackLines != nullptr) {
        RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
        Array_SetLength(a, stackCount);
        for (int i = 0; i < stackCount && i < Array_GetLength(a); ++i) {
            OvSetString(Array_GetEntry(a, i), stackLines[i] ? stackLines[i] : "");
            MemoryManager::Free(stackLines[i]);
            stackLines[i] = nullptr;
        }
        RValue arr;
        arr.v64 = 0;
        arr.pRefArray = a;
        arr.flags = 0;
        arr.kind = VALUE_ARRAY;
        obj->Add("stacktrace", arr, 7);
        FREE_RValue(&arr);
    } else {
        obj->Add("stacktrace", 0.0, 7);
    }
}

OvFRLException::OvFRLException(const RValue& value) {
    m_value.kind = VALUE_UNSET;
    m_value.flags = 0;
    m_value.v64 = 0;
    COPY_RValue(&m_value, &value);
}

OvFRLException::OvFRLException(const OvFRLException& other) : OvFRLException(other.m_value) {}

OvFRLException::~OvFRLException() {
    FREE_RValue(&m_value);
}

const char* OvFRLException::Message() const {
    if (const char* text = StringOf(&m_value)) return text;
    if ((m_value.kind & MASK_KIND_RVALUE) == VALUE_OBJECT && m_value.pObj != nullptr) {
        const char* text = StringOf(Member(m_value.pObj, "message"));
        if (text != nullptr) return text;
    }
    return "";
}

// --- the report -------------------------------------------------------------------

void Error_Show_Action(const char* message, bool abort, bool noThrow) {
    if (message == nullptr) message = "";
    Error_RememberMessage(message);
    Code_Error_Occured = true;

    OvInterpreterErrorContext exec{};
    bool hasExec = VM_ErrorContext(&exec);
    int action = Current_Action_Index + 1;
    int line = 0;
    const char* scriptName = nullptr;
    if (hasExec && exec.hasBytecode) {
        line = exec.line;
        scriptName = exec.scriptName;
        if (scriptName != nullptr && strncmp(scriptName, "frl_Object", 10) == 0)
            action = TrailingNumber(scriptName);
    }

    StackLines stack;
    SOvStackTrace* top = g_ppOvStackTrace ? *g_ppOvStackTrace : nullptr;
    if (top != nullptr) {
        scriptName = top->m_pName;
        for (SOvStackTrace* t = top; t != nullptr; t = t->m_pPrev)
            ++stack.count;
        stack.lines =
            static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * stack.count, __FILE__, __LINE__, true));
        int i = 0;
        for (SOvStackTrace* t = top; t != nullptr; t = t->m_pPrev, ++i) {
            const char* name = t->m_pName ? t->m_pName : "";
            stack.lines[i] =
                t->m_line < 0 ? FormatAlloc("%s", name) : FormatAlloc("%s (line %d)", name, t->m_line);
        }
    }

    char* headline = static_cast<char*>(MemoryManager::Alloc(kHeadlineSize, __FILE__, __LINE__, true));
    WriteHeadline(headline, message, action);

    TErrStreamConsole con;
    con.Output("%s\n", headline);
    MemoryManager::Free(headline);
    if (hasExec) {
        const char* codeName = exec.codeName ? exec.codeName : "";
        if (exec.hasBytecode)
            con.Output(" at %s (line %d) - %s\n", scriptName ? scriptName : codeName, line,
                       exec.sourceLine ? exec.sourceLine : "");
        else
            con.Output("at %s\n", codeName);
    }

    if (!noThrow && g_fErrorsThrow) {
        CInstance* self = hasExec ? exec.self : reinterpret_cast<CInstance*>(g_pGlobal);
        CInstance* other = hasExec ? exec.other : reinterpret_cast<CInstance*>(g_pGlobal);
        const char* script = scriptName ? scriptName : (hasExec && exec.codeName ? exec.codeName : "unknown");
        throw OvFRLException(self, other, message, con.Text(), script, line, stack.lines, stack.count);
    }
    Error_Show(con.Text(), abort);
}

// --- the last handlers ----------------------------------------------------------------

void OvCatchFRLException(const OvFRLException& exception) {
    int code = 1;
    bool handled = false;
    if (RValue_IsCallable(&g_unhandledException)) {
        OvRValue result(1);
        OvRValue argument;
        argument.__localCopy(static_cast<const OvRValue&>(exception.m_value));
        OvRValue callee;
        callee.__localCopy(static_cast<const OvRValue&>(g_unhandledException));
        OvRValue* args[1] = {&argument};
        CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
        try {
            OvFRL_CallMethod(global, global, result, 1, callee, args);
            g_fSuppressErrors = true;
            code = INT32_RValue(&result);
            handled = true;
        } catch (const OvFRLException&) {
            // A handler that fails itself must not lose the original error:
            // it is shown as if no handler were set.
        }
    }
    if (!handled) {
        TErrStreamConsole con;
        AssembleUncaughtText(con, exception.m_value);
        Error_Show(con.Text(), true);
        code = 1;
    }
    g_ReturnCode = code;
    g_ScriptServices.programExit(code);
    exit(code);
}

void OvCatchUnhandledCPUException() {
    rel_csol.Output("%s", "Unhandled native exception: the engine stopped outside script code.\n");
    rel_csol.Output("%s", "Script call stack at the time:\n");
    // The script call stack text is empty on this host.
    rel_csol.Output("%s", "");
    throw;
}

// --- compile errors ---------------------------------------------------------------------

void Code_Report_Error(CCode* code, int position, const char* message) {
    if (Code_Error_Occured) return;
    Code_Error_Occured = true;
    if (Code_Error_String != nullptr) {
        Code_Error_String->dec();
        Code_Error_String = nullptr;
    }
    const char* text = (code != nullptr && code->m_pText != nullptr) ? code->m_pText : "";
    if (message == nullptr) message = "";
    int length = static_cast<int>(strlen(text));
    if (position < 0) position = 0;
    if (position > length) position = length;
    int lineNumber = 1;
    int lineStart = 0;
    for (int i = 0; i < position; ++i)
        if (text[i] == '\n') {
            ++lineNumber;
            lineStart = i + 1;
        }
    int column = 0;
    for (int i = lineStart; i < position; ++i)
        if (text[i] != '\r') ++column;
    int lineEnd = lineStart;
    while (text[lineEnd] != '\0' && text[lineEnd] != '\n')
        ++lineEnd;

    char* report;
    if (code != nullptr && code->m_kind == 1) {
        report = FormatAlloc("Error in code at line %d:\n   %.*s\n\nat position %d: %s", lineNumber,
                             lineEnd - lineStart, text + lineStart, column + 1, message);
    } else {
        report = FormatAlloc("Error in expression: %s\n position %d: %s", text, column + 1, message);
    }
    Code_Error_String = RefString::Create(report, false);
    MemoryManager::Free(report);
}
