// GameDataFile assembly: chunk framing, string pool placement, reference resolution.
#include "tools/datafile/writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace datafile {

Chunk OffsetTableChunk(const std::string& tag, const std::vector<uint32_t>& offsets,
                       std::optional<uint32_t> count) {
    Chunk c{tag, {}};
    c.body.U32(count ? *count : static_cast<uint32_t>(offsets.size()));
    for (uint32_t o : offsets)
        c.body.U32(o);
    return c;
}

Chunk RawChunk(const std::string& tag, const std::vector<uint8_t>& body) {
    Chunk c{tag, {}};
    c.body.Raw(body);
    return c;
}

void GameDataFile::Add(Chunk chunk) {
    chunks_.push_back(std::move(chunk));
}

void GameDataFile::AddStringTable() {
    if (strings_at_) throw WriteError("the string table is placed twice");
    strings_at_ = chunks_.size();
}

std::vector<uint8_t> GameDataFile::Build() const {
    // Every text a chunk refers to joins the pool, after the ones added explicitly,
    // so explicit string constants keep the indices they were given.
    StringPool pool = pool_;
    for (const auto& c : chunks_)
        for (const auto& f : c.body.Fixups())
            if (f.kind == ByteBuilder::FixupKind::kString) pool.Add(f.name);

    std::map<std::string, size_t> pool_positions;
    std::vector<const Chunk*> order;
    Chunk pool_chunk{strings_tag_, pool.Body(pool_positions)};
    bool with_pool = strings_at_.has_value() || pool.Count() > 0;
    size_t pool_index = strings_at_.value_or(chunks_.size());
    for (size_t i = 0; i <= chunks_.size(); ++i) {
        if (with_pool && i == pool_index) order.push_back(&pool_chunk);
        if (i < chunks_.size()) order.push_back(&chunks_[i]);
    }

    // Layout pass: body positions, global labels, string positions.
    std::vector<size_t> body_at;
    std::map<std::string, size_t> labels;
    std::map<std::string, size_t> strings;
    size_t off = 8;
    for (const Chunk* c : order) {
        if (c->tag.size() != 4) throw WriteError("chunk tag '" + c->tag + "' is not 4 characters");
        size_t body = off + 8;
        body_at.push_back(body);
        for (const auto& [name, pos] : c->body.Labels())
            if (!labels.emplace(name, body + pos).second)
                throw WriteError("label '" + name + "' is marked twice");
        if (c == &pool_chunk)
            for (const auto& [text, pos] : pool_positions)
                strings.emplace(text, body + pos);
        size_t len = c->body.Pos();
        off = body + len + (c->pad ? (4 - len % 4) % 4 : 0);
    }
    if (off > 0xFFFFFFFFu) throw WriteError("the file is larger than 4 GiB");

    std::vector<uint8_t> out;
    out.reserve(off);
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (char ch : std::string_view("FORM"))
        out.push_back(static_cast<uint8_t>(ch));
    put32(form_length_.value_or(static_cast<uint32_t>(off - 8)));
    for (size_t i = 0; i < order.size(); ++i) {
        const Chunk* c = order[i];
        std::vector<uint8_t> body = c->body.Bytes();
        ApplyFixups(body, static_cast<uint32_t>(body_at[i]), c->body.Fixups(), labels, strings);
        // The walk steps by 8 + length, so the padding belongs to the body.
        if (c->pad)
            while (body.size() % 4 != 0)
                body.push_back(0);
        for (char ch : c->tag)
            out.push_back(static_cast<uint8_t>(ch));
        put32(c->length_override.value_or(static_cast<uint32_t>(body.size())));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

void GameDataFile::WriteTo(const std::string& path) const {
    std::vector<uint8_t> bytes = Build();
    // Only regular files are written: renaming over a device, FIFO, folder or
    // symbolic link would replace that entry itself.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw WriteError("'" + path + "' exists and is not a regular file");
    // Written beside the target and renamed over it, so a failed write never
    // leaves a half-written file in place of an earlier good one. The temporary
    // is a new file of our own (never an entry that was already there).
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(attempt);
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw WriteError("cannot open '" + tmp + "' for writing: " + std::strerror(errno));
    int err = 0;
    for (size_t done = 0; done < bytes.size() && err == 0;) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            err = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    if (close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        unlink(tmp.c_str());
        throw WriteError("cannot write '" + tmp + "': " + std::strerror(err));
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        unlink(tmp.c_str());
        throw WriteError("cannot rename '" + tmp + "' to '" + path + "': " + std::strerror(err));
    }
}

GameDataFile DebugFile(const DebugInfo& d) {
    GameDataFile file;

    Chunk dbgi{"DBGI", {}};
    ByteBuilder& b = dbgi.body;
    b.U32(static_cast<uint32_t>(d.code_to_record.size()));
    for (int32_t r : d.code_to_record)
        b.S32(r);
    b.U32(static_cast<uint32_t>(d.records.size()));
    size_t table = b.Pos();
    b.Zeros(4 * d.records.size());
    for (size_t i = 0; i < d.records.size(); ++i) {
        if (!d.records[i]) continue;
        b.LocalAt(table + 4 * i, b.Pos());
        b.U32(static_cast<uint32_t>(d.records[i]->size()));
        for (uint32_t w : *d.records[i])
            b.U32(w);
    }
    file.Add(std::move(dbgi));

    Chunk inst{"INST", {}};
    inst.body.U32(static_cast<uint32_t>(d.instance_names.size()));
    for (const auto& n : d.instance_names)
        inst.body.U32Str(n);
    file.Add(std::move(inst));

    Chunk scpt{"SCPT", {}};
    ByteBuilder& s = scpt.body;
    s.U32(static_cast<uint32_t>(d.sources.size()));
    size_t stable = s.Pos();
    s.Zeros(4 * d.sources.size());
    for (size_t i = 0; i < d.sources.size(); ++i) {
        if (!d.sources[i]) continue;
        s.LocalAt(stable + 4 * i, s.Pos());
        s.U32Str(*d.sources[i]);
    }
    file.Add(std::move(scpt));
    return file;
}

} // namespace datafile
