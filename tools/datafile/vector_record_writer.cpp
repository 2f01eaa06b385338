// Vector records written field by field in the order the sprite reads them.
#include "tools/datafile/vector_record_writer.h"

#include "tools/datafile/byte_builder.h"

namespace datafile {

namespace {

void Matrix(ByteBuilder& b, const VectorMatrix& m) {
    for (float f : m)
        b.F32(f);
}

void Points(ByteBuilder& b, const std::vector<VectorPoint>& points) {
    for (const VectorPoint& p : points) {
        b.F32(p.x);
        b.F32(p.y);
    }
}

template <size_t N> void Indices(ByteBuilder& b, const std::vector<std::array<int32_t, N>>& list) {
    for (const auto& e : list)
        for (int32_t i : e)
            b.S32(i);
}

void Fill(ByteBuilder& b, const VectorFill& f, int version) {
    b.S32(f.type);
    if (f.type == 1) {
        b.U32(f.colour);
    } else if (f.type == 2) {
        b.S32(f.kind);
        if (version >= 8) b.S32(f.pageEntry);
        Matrix(b, f.matrix);
        b.Zeros(12);
        b.S32(int32_t(f.records.size()));
        for (const auto& [ratio, colour] : f.records) {
            b.S32(ratio);
            b.U32(colour);
        }
    } else if (f.type == 3) {
        b.S32(f.bitmapKind);
        b.S32(f.bitmapId);
        Matrix(b, f.matrix);
        b.Zeros(12);
    }
}

void SubShape(ByteBuilder& b, const VectorSubShape& s, int version) {
    b.S32(s.reserved);
    b.S32(s.fill);
    b.S32(s.line);
    b.S32(int32_t(s.fillVerts.size()));
    b.S32(int32_t(s.pairs.size()));
    b.S32(int32_t(s.fillTris.size()));
    b.S32(int32_t(s.lineVerts.size()));
    b.S32(int32_t(s.lineTris.size()));
    const bool fillAA = version >= 5, lineAA = version >= 6;
    if (fillAA) {
        b.S32(int32_t(s.fillAAEdges.size()));
        b.S32(int32_t(s.fillAAOffsets.size()));
    }
    if (lineAA) {
        b.S32(int32_t(s.lineAAEdges.size()));
        b.S32(int32_t(s.lineAAOffsets.size()));
    }
    Points(b, s.fillVerts);
    Indices(b, s.pairs);
    Indices(b, s.fillTris);
    Points(b, s.lineVerts);
    Indices(b, s.lineTris);
    if (fillAA) {
        Indices(b, s.fillAAEdges);
        Points(b, s.fillAAOffsets);
    }
    if (lineAA) {
        Indices(b, s.lineAAEdges);
        Points(b, s.lineAAOffsets);
    }
}

void Item(ByteBuilder& b, const VectorItem& item, int version) {
    b.S32(item.type);
    b.S32(item.id);
    if (item.type == 1) {
        for (float f : item.bounds)
            b.F32(f);
        b.S32(int32_t(item.groups.size()));
        for (const VectorGroup& g : item.groups) {
            b.S32(int32_t(g.fills.size()));
            b.S32(int32_t(g.lines.size()));
            b.S32(int32_t(g.subShapes.size()));
            for (const VectorFill& f : g.fills)
                Fill(b, f, version);
            for (uint32_t c : g.lines)
                b.U32(c);
            for (const VectorSubShape& s : g.subShapes)
                SubShape(b, s, version);
        }
    } else if (item.type == 2) {
        if (version >= 8) {
            b.Zeros(12);
            b.S32(item.pageEntry);
        } else {
            b.S32(item.bitmapKind);
            b.S32(item.width);
            b.S32(item.height);
            b.S32(int32_t(item.data1.size()));
            b.S32(int32_t(item.data2.size()));
            b.S32(int32_t(item.data3.size()));
            b.Raw(item.data1);
            b.Raw(item.data2);
            b.Raw(item.data3);
            b.Align(4);
        }
    }
}

} // namespace

std::vector<uint8_t> WriteVectorRecord(const VectorRecord& r) {
    ByteBuilder b;
    const int32_t length = int32_t(r.tables.size());
    if (r.version == 4) {
        b.S32(length);
    } else {
        b.U32(uint32_t(length) | 0x80000000u);
        b.S32(r.version);
    }
    b.Raw(r.tables);
    b.Align(4);
    b.S32(int32_t(r.items.size()));
    for (const VectorItem& item : r.items)
        Item(b, item, r.version);
    b.S32(r.timelineWord);
    b.S32(int32_t(r.frames.size()));
    for (float f : r.bounds)
        b.F32(f);
    b.S32(int32_t(r.masks.size()));
    b.S32(r.maskWidth);
    b.S32(r.maskHeight);
    for (const VectorFrame& frame : r.frames) {
        b.S32(int32_t(frame.objects.size()));
        for (float f : frame.bounds)
            b.F32(f);
        for (const VectorObject& o : frame.objects) {
            b.S32(o.charId);
            b.S32(o.dictIndex);
            b.S32(o.depth);
            b.S32(o.clipDepth);
            for (int32_t v : o.multiply)
                b.S32(v);
            for (int32_t v : o.add)
                b.S32(v);
            for (float f : o.bounds)
                b.F32(f);
            Matrix(b, o.matrix);
            b.Zeros(12);
        }
    }
    for (const auto& mask : r.masks) {
        b.S32(int32_t(mask.size()));
        b.Raw(mask);
        b.Align(4);
    }
    return b.Bytes();
}

std::vector<uint8_t> EncodeRunLengthMask(const std::vector<bool>& pixels) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < pixels.size();) {
        size_t run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
            ++run;
        out.push_back(uint8_t((pixels[i] ? 0x80 : 0) | (run - 1)));
        i += run;
    }
    return out;
}

} // namespace datafile
