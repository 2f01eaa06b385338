// ByteBuilder, fix-up resolution and the string pool.
#include "tools/datafile/byte_builder.h"

#include <cstring>

namespace datafile {

namespace {

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// File offsets are u32: a file past 4 GiB cannot be addressed.
uint32_t ToOffset(size_t pos, const std::string& what) {
    if (pos > 0xFFFFFFFFu) throw WriteError("offset of " + what + " does not fit in 32 bits");
    return static_cast<uint32_t>(pos);
}

} // namespace

void ByteBuilder::U8(uint8_t v) {
    bytes_.push_back(v);
}

void ByteBuilder::U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteBuilder::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteBuilder::U64(uint64_t v) {
    for (int i = 0; i < 8; ++i)
        bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteBuilder::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void ByteBuilder::F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U64(bits);
}

void ByteBuilder::Raw(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

void ByteBuilder::Zeros(size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
}

void ByteBuilder::CString(std::string_view s) {
    Raw(s);
    U8(0);
}

void ByteBuilder::Align(size_t alignment, uint8_t fill) {
    if (alignment == 0) return;
    while (bytes_.size() % alignment != 0)
        bytes_.push_back(fill);
}

size_t ByteBuilder::ReserveU32() {
    size_t at = Pos();
    U32(0);
    return at;
}

void ByteBuilder::PatchU32(size_t at, uint32_t v) {
    if (at + 4 > bytes_.size()) throw WriteError("patch at " + std::to_string(at) + " is past the end");
    PutU32(bytes_, at, v);
}

void ByteBuilder::PatchU16(size_t at, uint16_t v) {
    if (at + 2 > bytes_.size()) throw WriteError("patch at " + std::to_string(at) + " is past the end");
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
}

uint32_t ByteBuilder::ReadU32(size_t at) const {
    if (at + 4 > bytes_.size()) throw WriteError("read at " + std::to_string(at) + " is past the end");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(bytes_[at + i]) << (8 * i);
    return v;
}

void ByteBuilder::MarkAt(const std::string& name, size_t pos) {
    if (name.empty()) throw WriteError("empty label name");
    if (!labels_.emplace(name, pos).second) throw WriteError("label '" + name + "' is marked twice");
}

void ByteBuilder::U32Ref(const Ref& ref) {
    size_t at = ReserveU32();
    if (!ref.IsNull()) fixups_.push_back({at, FixupKind::kLabel, ref.label, ref.addend});
}

void ByteBuilder::S32RelRef(const std::string& label, int32_t addend) {
    size_t at = ReserveU32();
    fixups_.push_back({at, FixupKind::kRelative, label, addend});
}

void ByteBuilder::U32Str(std::string_view text) {
    size_t at = ReserveU32();
    fixups_.push_back({at, FixupKind::kString, std::string(text), 0});
}

void ByteBuilder::U32Local(size_t pos) {
    LocalAt(ReserveU32(), pos);
}

void ByteBuilder::LocalAt(size_t at, size_t pos) {
    if (at + 4 > bytes_.size()) throw WriteError("reference at " + std::to_string(at) + " is past the end");
    if (pos > 0x7FFFFFFF) throw WriteError("local position does not fit in 31 bits");
    fixups_.push_back({at, FixupKind::kLocal, std::string(), static_cast<int32_t>(pos)});
}

void ByteBuilder::RefAt(size_t at, const std::string& label, int32_t addend) {
    if (at + 4 > bytes_.size()) throw WriteError("reference at " + std::to_string(at) + " is past the end");
    fixups_.push_back({at, FixupKind::kLabel, label, addend});
}

void ByteBuilder::StrAt(size_t at, std::string_view text) {
    if (at + 4 > bytes_.size()) throw WriteError("reference at " + std::to_string(at) + " is past the end");
    fixups_.push_back({at, FixupKind::kString, std::string(text), 0});
}

void ByteBuilder::Append(const ByteBuilder& other) {
    size_t shift = Pos();
    for (const auto& [name, pos] : other.labels_)
        MarkAt(name, pos + shift);
    for (Fixup f : other.fixups_) {
        f.at += shift;
        if (f.kind == FixupKind::kLocal) f.addend += static_cast<int32_t>(shift);
        fixups_.push_back(std::move(f));
    }
    Raw(other.bytes_);
}

std::vector<uint8_t> ByteBuilder::ResolveLocal(uint32_t base,
                                               const std::map<std::string, size_t>& strings) const {
    std::map<std::string, size_t> labels;
    for (const auto& [name, pos] : labels_)
        labels.emplace(name, pos + base);
    std::map<std::string, size_t> strs;
    for (const auto& [text, pos] : strings)
        strs.emplace(text, pos + base);
    std::vector<uint8_t> out = bytes_;
    ApplyFixups(out, base, fixups_, labels, strs);
    return out;
}

void ApplyFixups(std::vector<uint8_t>& bytes, uint32_t base, const std::vector<ByteBuilder::Fixup>& fixups,
                 const std::map<std::string, size_t>& labels, const std::map<std::string, size_t>& strings) {
    for (const auto& f : fixups) {
        uint32_t value = 0;
        if (f.kind == ByteBuilder::FixupKind::kLocal) {
            value = ToOffset(size_t{base} + static_cast<uint32_t>(f.addend), "local position");
        } else if (f.kind == ByteBuilder::FixupKind::kString) {
            auto it = strings.find(f.name);
            if (it == strings.end()) throw WriteError("string \"" + f.name + "\" is not in the string pool");
            value = ToOffset(it->second, "string \"" + f.name + "\"");
        } else {
            auto it = labels.find(f.name);
            if (it == labels.end()) throw WriteError("unknown label '" + f.name + "'");
            // Wrap-around arithmetic is intended: an addend may point before or past anything.
            uint32_t target =
                ToOffset(it->second, "label '" + f.name + "'") + static_cast<uint32_t>(f.addend);
            value = f.kind == ByteBuilder::FixupKind::kLabel
                        ? target
                        : target - ToOffset(base + f.at, "field of '" + f.name + "'");
        }
        PutU32(bytes, f.at, value);
    }
}

uint32_t StringPool::Add(std::string_view text) {
    auto it = index_.find(text);
    if (it != index_.end()) return it->second;
    auto idx = static_cast<uint32_t>(texts_.size());
    texts_.emplace_back(text);
    index_.emplace(texts_.back(), idx);
    return idx;
}

bool StringPool::Contains(std::string_view text) const {
    return index_.find(text) != index_.end();
}

uint32_t StringPool::Index(std::string_view text) const {
    auto it = index_.find(text);
    if (it == index_.end())
        throw WriteError("string \"" + std::string(text) + "\" is not in the string pool");
    return it->second;
}

ByteBuilder StringPool::Body(std::map<std::string, size_t>& positions) const {
    ByteBuilder b;
    b.U32(static_cast<uint32_t>(texts_.size()));
    size_t table = b.Pos();
    b.Zeros(4 * texts_.size());
    for (size_t i = 0; i < texts_.size(); ++i) {
        b.Align(4);
        b.U32(static_cast<uint32_t>(texts_[i].size()));
        positions[texts_[i]] = b.Pos();
        b.LocalAt(table + 4 * i, b.Pos());
        b.CString(texts_[i]);
    }
    return b;
}

} // namespace datafile
