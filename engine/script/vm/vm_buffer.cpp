// Bytecode buffers: operand sizes, boxing of stack entries, decoding with its
// cache, and the emitter.
#include "engine/script/vm/vm_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/script/value/ref_string.h"
#include "engine/script/value/rvalue.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_local.h"
#include "engine/support/containers/hash_map.h"
#include "engine/support/memory/memory_manager.h"

const int g_paramSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};

#define VM_TABLE_ENTRY(op, name) name,
VMHandler g_instructions[32] = {VM_OPCODES(VM_TABLE_ENTRY)};
#undef VM_TABLE_ENTRY

int ParamSize(int type) {
    return g_paramSize[type & 0xF];
}

int ParamSizeOnStack(int type) {
    static const int sizes[7] = {8, 4, 4, 8, 4, 16, 8};
    return type >= 0 && type <= 6 ? sizes[type] : 0;
}

unsigned char* boxType(RValue& out, eVM_Type type, unsigned char* entry) {
    switch (type) {
    case eVMT_Double:
        out.val = VM_Peek<double>(entry);
        out.kind = VALUE_REAL;
        return entry + 8;
    case eVMT_Float:
        out.val = VM_Peek<float>(entry);
        out.kind = VALUE_REAL;
        return entry + 4;
    case eVMT_Int32:
        out.val = VM_Peek<int32_t>(entry);
        out.kind = VALUE_REAL;
        return entry + 4;
    case eVMT_Int64:
        out.val = (double)VM_Peek<int64_t>(entry);
        out.kind = VALUE_REAL;
        return entry + 8;
    case eVMT_Bool:
        out.val = VM_Peek<int32_t>(entry);
        out.kind = VALUE_BOOL;
        return entry + 4;
    case eVMT_Variable:
        out = VM_Peek<RValue>(entry);
        return entry + 16;
    case eVMT_String:
        out.pRefString = VM_PeekString(entry);
        out.kind = VALUE_STRING;
        return entry + 8;
    case eVMT_Undefined:
        out.v64 = 0;
        out.kind = VALUE_UNDEFINED;
        return entry;
    default:
        return entry;
    }
}

// --- the decoding cache -------------------------------------------------------------------------
//
// One decoding per code address, shared by every buffer over that code and
// counted: the last buffer to let go frees it and removes the entry, so a
// later buffer at a reused address never finds freed or foreign lists.

namespace {

struct VMDecoding {
    VMHandler* handlers;
    int32_t* offsetMap;
    int32_t* info;
    int32_t* offsets;
    VMStackLayouts layouts;
    int32_t size; // code size the decoding was made for
    int32_t maxDepth;
    int32_t refs;
    VMBuffer* owner;  // the buffer that made it
    bool namesLocals; // some instruction may use the locals object
    int32_t slotCount;
};

CHashMap<unsigned char*, VMDecoding*, 3>* g_pDecodeCache = nullptr;

CHashMap<unsigned char*, VMDecoding*, 3>& DecodeCache() {
    if (g_pDecodeCache == nullptr) g_pDecodeCache = new CHashMap<unsigned char*, VMDecoding*, 3>();
    return *g_pDecodeCache;
}

VMDecoding* FindDecoding(const VMBuffer* buffer) {
    if (g_pDecodeCache == nullptr || buffer->m_pBuffer == nullptr) return nullptr;
    VMDecoding** found = g_pDecodeCache->Find(buffer->m_pBuffer);
    return found != nullptr && (*found)->handlers == buffer->m_pConvertedBuffer ? *found : nullptr;
}

// Chooses the handler of one (checked) instruction.
VMHandler ChooseHandler(uint32_t word, const unsigned char* operand) {
    uint32_t op = VM_Opcode(word);
    if (op == eVMO_Pop && (word & 0x40FFFFFFu) == 0x4055FFF9u) return DoPopLocalVariable;
    if (op == eVMO_Conv && (word & 0x00FF0F00u) == 0x00520000u) return DoConvIntToVariable;
    // (Unreached instructions are decoded too: an operand is read only when
    // the word has one.)
    if (op == eVMO_Call && VM_Type1(word) == eVMT_Int32 && (word & VM_OPERAND_BIT) != 0) {
        int32_t id = VM_Peek<int32_t>(operand);
        if (id == 499999 || id > 500000) return DoCall;
        if (id >= 100000) return DoCallFRL;
        return DoCallLibrary;
    }
    if (VMHandler fast = VM_FastPush(word, operand)) return fast;
    if (VMHandler fast = VM_FastArithmetic(word)) return fast;
    if (VMHandler fast = VM_FastCompare(word)) return fast;
    return g_instructions[op];
}

// Gives each local the code names a direct slot, in order of first use, and
// writes it into the info of every read and store of it. Returns the number
// of slots; 0 (and no slot written) when some instruction needs the locals
// object by name, or too many locals for the info bits.
int32_t AssignSlots(const unsigned char* code, int32_t size, const int32_t* map, int32_t* info) {
    std::unordered_map<int32_t, int32_t> slots;
    int32_t count = 0;
    for (int32_t o = 0; o < size;) {
        uint32_t word = VM_Peek<uint32_t>(code + o);
        int32_t id = 0;
        VMLocalUse use = VM_LocalUse(word, code + o + 4, &id);
        if (use == VMLocalUse::Object || count >= (1 << 22)) return 0;
        if (use == VMLocalUse::Slot && slots.emplace(id, count).second) ++count;
        o += VM_InstructionLength(word);
    }
    for (int32_t o = 0; o < size;) {
        uint32_t word = VM_Peek<uint32_t>(code + o);
        int32_t id = 0;
        if (VM_LocalUse(word, code + o + 4, &id) == VMLocalUse::Slot)
            info[map[o / 4]] |= (slots[id] + 1) << VM_INFO_SLOT_SHIFT;
        o += VM_InstructionLength(word);
    }
    return count;
}

} // namespace

VMBuffer* VM_DecodeOwner(const unsigned char* code) {
    if (g_pDecodeCache == nullptr) return nullptr;
    VMDecoding** found = g_pDecodeCache->Find(const_cast<unsigned char*>(code));
    return found != nullptr ? (*found)->owner : nullptr;
}

void VM_ResetDecodeCache() {
    delete g_pDecodeCache;
    g_pDecodeCache = nullptr;
}

bool VM_ForEachDecoding(bool (*visit)(unsigned char* code, int32_t size, const int32_t* offsetMap, void* ctx),
                        void* ctx) {
    if (g_pDecodeCache == nullptr) return false;
    bool found = false;
    for (int i = 0; i < g_pDecodeCache->m_curSize && !found; ++i) {
        const auto& e = g_pDecodeCache->m_elements[i];
        if (e.hash != 0 && visit(e.k, e.v->size, e.v->offsetMap, ctx)) found = true;
    }
    return found;
}

// --- VMBuffer -------------------------------------------------------------------------------------

VMBuffer::VMBuffer(int size, uint16_t locals, uint32_t args, unsigned char* code)
    : m_size(size), m_numLocals(locals), m_args(args), m_pBuffer(code) {}

VMBuffer::~VMBuffer() {
    freeBuffer();
    if (!m_borrowed) MemoryManager::Free(m_pBuffer);
    m_pBuffer = nullptr;
}

bool VMBuffer::convertBuffer() {
    if (m_pConvertedBuffer != nullptr) return true;
    m_decodeError[0] = '\0';
    if (m_pBuffer != nullptr) {
        if (VMDecoding** found = DecodeCache().Find(m_pBuffer)) {
            VMDecoding* d = *found;
            if (d->size == m_size) {
                ++d->refs;
                m_pConvertedBuffer = d->handlers;
                m_pJumpBuffer = d->offsetMap;
                m_pInfo = d->info;
                m_pOffsets = d->offsets;
                m_pLayoutOffsets = d->layouts.offsets;
                m_pLayoutPool = d->layouts.pool;
                m_maxDepth = d->maxDepth;
                m_namesLocals = d->namesLocals;
                m_slotCount = d->slotCount;
                return true;
            }
        }
    }

    int32_t words = m_size > 0 ? m_size / 4 : 0;
    int32_t* map = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * (size_t)(words + 1), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < words; ++i)
        map[i] = -1;
    VMCheckResult check{};
    if (!VM_CheckCode(m_pBuffer, m_size, map, &check)) {
        snprintf(m_decodeError, sizeof m_decodeError, "%s at offset %d", check.what, check.offset);
        MemoryManager::Free(map);
        return false;
    }
    VMHandler* handlers = static_cast<VMHandler*>(
        MemoryManager::Alloc(sizeof(VMHandler) * (size_t)(check.count + 1), __FILE__, __LINE__, true));
    bool namesLocals = false;
    for (int32_t o = 0; o < m_size;) {
        uint32_t word = VM_Peek<uint32_t>(m_pBuffer + o);
        handlers[map[o / 4]] = ChooseHandler(word, m_pBuffer + o + 4);
        namesLocals = namesLocals || VM_NamesLocals(word, m_pBuffer + o + 4);
        o += VM_InstructionLength(word);
    }
    map[words] = check.count; // the end of the code: the spare slot
    int32_t slotCount = AssignSlots(m_pBuffer, m_size, map, check.info);
    VM_FuseHandlers(m_pBuffer, m_size, map, check.info, handlers);
    m_pConvertedBuffer = handlers;
    m_pJumpBuffer = map;
    m_pInfo = check.info;
    m_pOffsets = check.offsets;
    m_pLayoutOffsets = check.layouts.offsets;
    m_pLayoutPool = check.layouts.pool;
    m_maxDepth = check.maxDepth;
    m_namesLocals = namesLocals;
    m_slotCount = slotCount;

    // A second buffer over the same address with another size decodes on its
    // own and shares nothing.
    if (m_pBuffer != nullptr && DecodeCache().Find(m_pBuffer) == nullptr) {
        VMDecoding* d = new VMDecoding{handlers,   map, m_pInfo, check.offsets, check.layouts, m_size,
                                       m_maxDepth, 1,   this,    m_namesLocals, m_slotCount};
        DecodeCache().Insert(m_pBuffer, d);
    }
    return true;
}

void VMBuffer::freeBuffer() {
    if (m_pConvertedBuffer == nullptr) return;
    if (VMDecoding* d = FindDecoding(this)) {
        if (--d->refs == 0) {
            g_pDecodeCache->Delete(m_pBuffer);
            MemoryManager::Free(d->handlers);
            MemoryManager::Free(d->offsetMap);
            MemoryManager::Free(d->info);
            MemoryManager::Free(d->offsets);
            MemoryManager::Free(d->layouts.offsets);
            MemoryManager::Free(d->layouts.pool);
            delete d;
        } else if (d->owner == this) {
            d->owner = nullptr; // the lists outlive their maker while others use them
        }
    } else {
        // Not in the cache: a private decoding.
        MemoryManager::Free(m_pConvertedBuffer);
        MemoryManager::Free(m_pJumpBuffer);
        MemoryManager::Free(m_pInfo);
        MemoryManager::Free(m_pOffsets);
        MemoryManager::Free(m_pLayoutOffsets);
        MemoryManager::Free(m_pLayoutPool);
    }
    m_pConvertedBuffer = nullptr;
    m_pJumpBuffer = nullptr;
    m_pInfo = nullptr;
    m_pOffsets = nullptr;
    m_checkedEntry = -1;
    m_pLayoutOffsets = nullptr;
    m_pLayoutPool = nullptr;
}

// --- the emitter -----------------------------------------------------------------------------------

VMWriteBuffer::VMWriteBuffer(int capacity) {
    size_t bytes = capacity < 0 ? SIZE_MAX / 2 : (size_t)capacity;
    m_pBuffer = static_cast<unsigned char*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    m_size = m_pBuffer != nullptr ? capacity : 0;
    m_pCurr = m_pBuffer;
}

void VMWriteBuffer::Reserve(int n) {
    int written = Written();
    if (m_size - written >= n) return;
    int capacity = m_size;
    // A buffer of capacity 0 would never grow by doubling.
    if (capacity < 16) capacity = 16;
    while (capacity - written < n)
        capacity *= 2;
    unsigned char* grown =
        static_cast<unsigned char*>(MemoryManager::Alloc((size_t)capacity, __FILE__, __LINE__, true));
    if (written > 0) memcpy(grown, m_pBuffer, (size_t)written);
    freeBuffer(); // the old code's decoding, if any, is no longer this buffer's
    MemoryManager::Free(m_pBuffer);
    m_pBuffer = grown;
    m_pCurr = grown + written;
    m_size = capacity;
}

void VMWriteBuffer::Add(int count, ...) {
    Reserve(4 * count);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        uint32_t word = va_arg(args, uint32_t);
        memcpy(m_pCurr, &word, 4);
        m_pCurr += 4;
    }
    va_end(args);
}

void VMWriteBuffer::AddVal(double value) {
    Reserve(8);
    memcpy(m_pCurr, &value, 8);
    m_pCurr += 8;
}

void VMWriteBuffer::AddVal(long long value) {
    Reserve(8);
    memcpy(m_pCurr, &value, 8);
    m_pCurr += 8;
}

void VMWriteBuffer::AddVal(float value) {
    Reserve(4);
    memcpy(m_pCurr, &value, 4);
    m_pCurr += 4;
}

void VMWriteBuffer::AddVal(int value) {
    Reserve(4);
    memcpy(m_pCurr, &value, 4);
    m_pCurr += 4;
}

void VMWriteBuffer::AddVal(bool value) {
    AddVal(value ? 1 : 0);
}
