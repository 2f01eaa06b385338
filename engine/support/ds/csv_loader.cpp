// CSV files into script grids. The whole file is read into memory, cut into
// lines, and each line is split by one small state machine that both the
// column count and the cell fill use, so the two always agree.
#include "engine/support/ds/csv_loader.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/support/files/load_save.h"
#include "engine/support/console.h"
#include "engine/support/ds/ds_grid.h"
#include "engine/support/ds/ds_handles.h"
#include "engine/support/memory/scoped_block.h"

namespace {

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// Splits one line (no CR or LF inside) into fields; onField(index, text) is
// called for each field in order. Returns the number of fields.
template <typename F> int64_t SplitLine(const char* line, size_t len, F&& onField) {
    std::string field;
    int64_t index = 0;
    bool quoted = false;
    bool pending = false;
    bool fieldStart = true;
    for (size_t i = 0; i < len; ++i) {
        char c = line[i];
        if (c == '"') {
            if (fieldStart && !quoted) {
                quoted = true;
                fieldStart = false;
                continue;
            }
            if (quoted && (i + 1 == len || line[i + 1] == ',')) {
                quoted = false;
                continue;
            }
            if (pending) field.push_back('"');
            pending = !pending;
            fieldStart = false;
            continue;
        }
        if (c == ',' && !quoted) {
            onField(index++, field);
            field.clear();
            fieldStart = true;
            continue;
        }
        field.push_back(c);
        fieldStart = false;
    }
    onField(index++, field);
    return index;
}

// Calls onLine(start, length) for every line of text[0..len).
template <typename F> void ForEachLine(const char* text, size_t len, F&& onLine) {
    size_t i = 0;
    while (i < len) {
        while (i < len && IsLineBreak(text[i]))
            ++i;
        size_t start = i;
        while (i < len && !IsLineBreak(text[i]))
            ++i;
        if (i > start) onLine(text + start, i - start);
    }
}

unsigned char* ReadWholeFile(const char* fileName, unsigned* len) {
    if (LoadSave::SaveFileExists(fileName)) return LoadSave::ReadSaveFile(fileName, len);
    if (LoadSave::BundleFileExists(fileName)) return LoadSave::ReadBundleFile(fileName, len);
    return nullptr;
}

} // namespace

int LoadCSV(const char* fileName) {
    if (fileName == nullptr) return -1;
    unsigned fileLen = 0;
    ScopedBlock<unsigned char> data(ReadWholeFile(fileName, &fileLen));
    if (data.get() == nullptr) return -1;
    const char* text = reinterpret_cast<const char*>(data.get());
    size_t len = strnlen(text, fileLen);

    int64_t lines = 0;
    int64_t columns = 0;
    ForEachLine(text, len, [&](const char* line, size_t n) {
        if (lines++ == 0) columns = SplitLine(line, n, [](int64_t, const std::string&) {});
    });
    if (lines == 0) return -1;
    if (lines > INT32_MAX || columns > INT32_MAX || !CDS_Grid::IsSizeAllowed(columns, lines)) {
        rel_csol.Output("LoadCSV: %s has %lld rows of %lld columns, more than a grid may hold\n", fileName,
                        (long long)lines, (long long)columns);
        return -1;
    }

    int index = OvFRL_ds_grid_create((int)columns, (int)lines);
    CDS_Grid* grid =
        DsTableGet(Function_Data_Structures::thegrids, Function_Data_Structures::gridnumb, index);
    if (grid == nullptr) return -1;
    int y = 0;
    ForEachLine(text, len, [&](const char* line, size_t n) {
        SplitLine(line, n, [&](int64_t x, const std::string& field) {
            if (x < columns) AddStringToGrid(grid, (int)x, y, field.c_str());
        });
        ++y;
    });
    return index;
}
