// TErrStreamConsole: the growing in-memory text error reports are assembled in.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/script/code/ov_error.h"
#include "engine/support/memory/memory_manager.h"

static constexpr uint32_t kInitialCapacity = 102400;
static constexpr int kTargetSize = 16384;

// One shared formatting buffer, as the console is only used on the main thread.
static char targetStr[kTargetSize];

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kInitialCapacity),
      m_text(static_cast<char*>(MemoryManager::Alloc(kInitialCapacity, __FILE__, __LINE__, true))) {}

TErrStreamConsole::~TErrStreamConsole() {
    MemoryManager::Free(m_text);
}

void TErrStreamConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(targetStr, sizeof targetStr, format, args);
    va_end(args);
    size_t used = strlen(m_text);
    size_t add = strlen(targetStr);
    if (used + add + 2 >= m_capacity) {
        uint32_t grown = m_capacity + static_cast<uint32_t>(add) + 1024;
        m_text = static_cast<char*>(MemoryManager::ReAlloc(m_text, grown, __FILE__, __LINE__, false));
        m_capacity = grown;
    }
    memcpy(m_text + used, targetStr, add + 1);
}
