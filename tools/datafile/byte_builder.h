// ByteBuilder: little-endian byte buffer with labels and deferred offset fix-ups.
//
// Used by the data-file writer (tests and mkgamedata only, any single thread).
// A builder is an append-only byte vector. Positions it reports are local (0 is
// its first byte); when the builder is placed into a file at some base offset,
// its labels become file offsets and its pending references are patched.
//
// References recorded by the U32Ref / S32RelRef / U32Str family:
//
// | kind            | patched with                                            |
// |-----------------|---------------------------------------------------------|
// | label, absolute | file offset of the label + addend (u32)                 |
// | label, relative | file offset of the label + addend - file offset of field|
// | string          | file offset of the pooled string's first character      |
// | local           | file offset of a position inside this same builder      |
//
// Label names are global to a file: a reference may name a label marked in
// another chunk (variable references into code, for example). Failures (an
// unknown or duplicate label, a string missing from the pool) throw
// datafile::WriteError when the file is assembled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace datafile {

// Raised by the writer for descriptions it cannot turn into a file.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file offset to be filled in later: the label's position plus addend, or
// the null offset 0 when the label is empty.
struct Ref {
    std::string label;
    int32_t addend = 0;

    bool IsNull() const { return label.empty(); }
};

class ByteBuilder {
public:
    enum class FixupKind { kLabel, kRelative, kString, kLocal };
    struct Fixup {
        size_t at; // local position of the u32/s32 field
        FixupKind kind;
        std::string name; // label name or string text
        int32_t addend;   // for kLocal: the local target position
    };

    size_t Pos() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    const std::vector<Fixup>& Fixups() const { return fixups_; }
    const std::map<std::string, size_t>& Labels() const { return labels_; }

    // Little-endian scalars.
    void U8(uint8_t v);
    void U16(uint16_t v);
    void S16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void S64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float v);
    void F64(double v);

    void Raw(const void* data, size_t n);
    void Raw(std::string_view s) { Raw(s.data(), s.size()); }
    void Raw(const std::vector<uint8_t>& v) { Raw(v.data(), v.size()); }
    void Zeros(size_t n);
    // Text bytes followed by a NUL.
    void CString(std::string_view s);
    // Pads with `fill` until Pos() is a multiple of `alignment` (a power of two or any positive value).
    void Align(size_t alignment, uint8_t fill = 0);

    // Reserve-now, patch-later.
    size_t ReserveU32(); // writes 0, returns the field's position
    void PatchU32(size_t at, uint32_t v);
    void PatchS32(size_t at, int32_t v) { PatchU32(at, static_cast<uint32_t>(v)); }
    void PatchU16(size_t at, uint16_t v);
    uint32_t ReadU32(size_t at) const;

    // Labels: Mark binds `name` to the current position; MarkAt to any position.
    // A name may be bound once per builder (and once per file).
    void Mark(const std::string& name) { MarkAt(name, Pos()); }
    void MarkAt(const std::string& name, size_t pos);

    // Deferred references (see the table above). U32Ref with a null Ref writes 0.
    void U32Ref(const Ref& ref);
    void U32Ref(const std::string& label, int32_t addend = 0) { U32Ref(Ref{label, addend}); }
    void S32RelRef(const std::string& label, int32_t addend = 0);
    void U32Str(std::string_view text);
    // A u32 holding the file offset of local position `pos` of this builder.
    void U32Local(size_t pos);
    void LocalAt(size_t at, size_t pos);
    // Reserve-now variants: turn an already written u32 field into a reference.
    void RefAt(size_t at, const std::string& label, int32_t addend = 0);
    void StrAt(size_t at, std::string_view text);

    // Appends another builder's bytes, labels and references, shifted by the current position.
    void Append(const ByteBuilder& other);

    // Resolves every reference against this builder alone, as if it were placed at `base`:
    // labels are its own; strings are looked up in `strings` (text -> local position).
    // Throws WriteError for anything unresolved. Returns the patched bytes.
    std::vector<uint8_t> ResolveLocal(uint32_t base = 0,
                                      const std::map<std::string, size_t>& strings = {}) const;

private:
    std::vector<uint8_t> bytes_;
    std::vector<Fixup> fixups_;
    std::map<std::string, size_t> labels_;
};

// Patches `bytes` (a builder placed at file offset `base`) using absolute label
// and string positions. Throws WriteError naming what is missing.
void ApplyFixups(std::vector<uint8_t>& bytes, uint32_t base, const std::vector<ByteBuilder::Fixup>& fixups,
                 const std::map<std::string, size_t>& labels, const std::map<std::string, size_t>& strings);

// String pool: each distinct text is stored once, NUL-terminated, and referenced
// by the file offset of its first character. Index() is the text's position in
// the pool's table (the "STRG" index that code uses for string constants).
class StringPool {
public:
    // Adds the text when new; returns its index either way.
    uint32_t Add(std::string_view text);
    bool Contains(std::string_view text) const;
    // Index of a pooled text; throws WriteError when absent.
    uint32_t Index(std::string_view text) const;
    const std::vector<std::string>& Texts() const { return texts_; }
    size_t Count() const { return texts_.size(); }

    // Writes the "STRG" body: u32 count, count u32 offsets, then each text as
    // u32 length, bytes, NUL (4-aligned). The offsets point at the text bytes.
    // `positions` receives text -> local position of its first character.
    ByteBuilder Body(std::map<std::string, size_t>& positions) const;

private:
    std::vector<std::string> texts_;
    std::map<std::string, uint32_t, std::less<>> index_;
};

} // namespace datafile
