// Typed buffer writes and reads of 10^7 values (the compiled-code write entry
// and the buffer's read), beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/builtins/buffer.h"

namespace {

constexpr int kValues = 10000000;

void WriteValues(benchmark::State& state, eBuffer_Type type) {
    const int index = CreateBuffer(kValues * IBuffer::SizeOf(type), eBuffer_Format_Fixed, 1);
    IBuffer* buffer = GetIBuffer(index);
    RValue v;
    InitReal(v, 77.0);
    for (auto _ : state) {
        buffer->Seek(eBuffer_Seek_Start, 0);
        for (int i = 0; i < kValues; ++i)
            OvFRL_BUFFER_Write(index, type, &v);
        benchmark::DoNotOptimize(buffer->GetData());
    }
    FreeIBuffer(index);
}

void ReadValues(benchmark::State& state, eBuffer_Type type) {
    Buffer_Standard buffer(kValues * IBuffer::SizeOf(type), eBuffer_Format_Fixed, 1);
    RValue out;
    InitReal(out, 0.0);
    for (auto _ : state) {
        buffer.Seek(eBuffer_Seek_Start, 0);
        double sum = 0;
        for (int i = 0; i < kValues; ++i) {
            buffer.Read(type, &out);
            sum += out.val;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The argument is the value's byte count: 1 writes u8, 8 writes f64.
eBuffer_Type TypeOf(const benchmark::State& state) {
    return state.range(0) == 1 ? eBuffer_U8 : eBuffer_F64;
}
void BM_BufferWrite(benchmark::State& state) {
    WriteValues(state, TypeOf(state));
}
void BM_BufferRead(benchmark::State& state) {
    ReadValues(state, TypeOf(state));
}
BENCHMARK(BM_BufferWrite)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferRead)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// The reference: one memcpy of the bytes that the values occupy.
void BM_MemcpyBufferBytes(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * kValues;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBufferBytes)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
