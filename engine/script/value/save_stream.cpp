// Typed save-state writes and checked reads over the byte buffer.
#include "engine/script/value/save_stream.h"

#include "engine/builtins/buffer.h"
#include "engine/script/value/ref_string.h"

namespace {

void Put(IBuffer* buffer, eBuffer_Type type, double number) {
    RValue v;
    InitReal(v, number);
    buffer->Write(type, &v);
}

} // namespace

void SnapshotWriter::S32(int32_t n) {
    Put(m_buffer, eBuffer_S32, n);
}
void SnapshotWriter::U32(uint32_t n) {
    Put(m_buffer, eBuffer_U32, n);
}
void SnapshotWriter::F32(float f) {
    Put(m_buffer, eBuffer_F32, f);
}
void SnapshotWriter::F64(double d) {
    Put(m_buffer, eBuffer_F64, d);
}
void SnapshotWriter::Str(const char* text) {
    m_buffer->Write(text != nullptr ? text : "");
}

double SnapshotReader::Number(int type) {
    if (!m_ok) return 0.0;
    RValue v;
    InitReal(v, 0.0);
    if (m_buffer->Read(static_cast<eBuffer_Type>(type), &v) != 0) {
        m_ok = false;
        return 0.0;
    }
    switch (v.kind & MASK_KIND_RVALUE) {
    case VALUE_INT32:
        return v.v32;
    case VALUE_INT64:
        return (double)v.v64;
    case VALUE_REAL:
        return v.val;
    default:
        FREE_RValue(&v);
        m_ok = false;
        return 0.0;
    }
}

int32_t SnapshotReader::S32() {
    return (int32_t)Number(eBuffer_S32);
}
uint32_t SnapshotReader::U32() {
    return (uint32_t)(int64_t)Number(eBuffer_U32);
}
float SnapshotReader::F32() {
    return (float)Number(eBuffer_F32);
}
double SnapshotReader::F64() {
    return Number(eBuffer_F64);
}

char* SnapshotReader::Str() {
    if (!m_ok) return nullptr;
    char* text = m_buffer->ReadString();
    if (text == nullptr) m_ok = false;
    return text;
}

int32_t SnapshotReader::Count(int64_t minBytes) {
    int32_t n = S32();
    if (m_ok && (n < 0 || !Fits((int64_t)n * minBytes))) m_ok = false;
    return m_ok ? n : 0;
}

int64_t SnapshotReader::BytesLeft() const {
    int64_t left = (int64_t)m_buffer->GetSize() - m_buffer->GetCursor();
    return left > 0 ? left : 0;
}
