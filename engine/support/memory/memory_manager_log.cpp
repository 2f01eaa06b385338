// The memory event log: CLogWriter and memLogEvent.
#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/support/memory/memory_manager.h"

CLogWriter* g_pMemLogWriter = nullptr;

namespace {

void AppendToFile(const char* path, const void* data, int length) {
    FILE* f = fopen(path, "ab");
    if (f == nullptr) return;
    fwrite(data, 1, static_cast<size_t>(length), f);
    fclose(f);
}

// Serialises events from several threads; separate from the manager's lock so
// that logging never waits on allocation.
pthread_mutex_t g_memLogMutex = PTHREAD_MUTEX_INITIALIZER;

} // namespace

CLogWriter::CLogWriter(const char* path, int capacity)
    : m_path(_ov_strdup(path ? path : "")), m_buffer(nullptr), m_fill(0), m_capacity(0) {
    if (capacity > 0) {
        m_buffer = static_cast<char*>(OV_ALLOC(static_cast<size_t>(capacity)));
        if (m_buffer) m_capacity = capacity;
    }
}

CLogWriter::~CLogWriter() {
    Flush();
    OV_FREE(m_buffer);
    OV_FREE(m_path);
}

void CLogWriter::Flush() {
    if (m_fill > 0 && m_path) AppendToFile(m_path, m_buffer, m_fill);
    m_fill = 0;
}

void CLogWriter::Write(const void* data, int length) {
    if (length <= 0 || m_path == nullptr) return;
    if (m_capacity <= 0) {
        AppendToFile(m_path, data, length);
        return;
    }
    if (m_fill + length >= m_capacity) Flush();
    if (length >= m_capacity) {
        AppendToFile(m_path, data, length);
        return;
    }
    memcpy(m_buffer + m_fill, data, static_cast<size_t>(length));
    m_fill += length;
}

void memLogEvent(const char* format, ...) {
    if (g_pMemLogWriter == nullptr || format == nullptr) return;

    char text[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    if (n > 511) n = 511;

    const unsigned char head[8] = {'E',
                                   'V',
                                   'N',
                                   'T',
                                   static_cast<unsigned char>(n),
                                   static_cast<unsigned char>(n >> 8),
                                   static_cast<unsigned char>(n >> 16),
                                   static_cast<unsigned char>(n >> 24)};
    pthread_mutex_lock(&g_memLogMutex);
    if (CLogWriter* w = g_pMemLogWriter) {
        w->Write(head, sizeof head);
        w->Write(text, n);
    }
    pthread_mutex_unlock(&g_memLogMutex);
}
