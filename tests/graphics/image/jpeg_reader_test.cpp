// The JPEG reader on files ImageMagick makes (grey, RGB in both sampling
// modes, progressive, CMYK), against ImageMagick's own decode of each file;
// cut-short files, other data and component counts the reader refuses.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/image/image_decoders.h"
#include "tests/graphics/image/image_files.h"
#include "tools/datafile/image_encoders.h"

namespace {

using imagetest::Bytes;

// ImageMagick's decode in `format` widened the way the reader widens it.
// CMYK comes as the file's four bytes: ImageMagick writes them inverted (the
// Adobe convention) and turns them back when it reads.
Bytes Expected(const std::string& path, const std::string& format) {
    const Bytes raw = imagetest::MagickPixels(path, format);
    Bytes out;
    const size_t step = format == "gray" ? 1 : format == "rgb" ? 3 : 4;
    for (size_t i = 0; i + step <= raw.size(); i += step) {
        for (size_t c = 0; c < 3; ++c)
            out.push_back(step == 4 ? 255 - raw[i + c] : raw[i + (step == 1 ? 0 : c)]);
        out.push_back(step == 4 ? 255 - raw[i + 3] : 255);
    }
    return out;
}

TEST(JPEGReader, GreyRGBAndCMYKFilesDecodeAsImageMagickDecodesThem) {
    if (!imagetest::HaveConvert()) return;
    imagetest::TempFolder folder;
    const std::string raw = folder / "source.rgba";
    imagetest::WriteBytes(raw, imagetest::MakePixels(33, 17, [](int x, int y, int c) {
                              return c == 3 ? 255 : (x * 7 + y * 13 + c * 80 + (x * y) % 9 * 11) % 256;
                          }));
    const struct {
        const char* name;
        const char* options;
        const char* format;
    } cases[] = {
        {"grey", "-colorspace Gray", "gray"},
        {"rgb 4:2:0", "-sampling-factor 2x2 -quality 80", "rgb"},
        {"rgb 4:4:4", "-sampling-factor 1x1 -quality 95", "rgb"},
        {"progressive", "-interlace JPEG", "rgb"},
        {"cmyk", "-colorspace CMYK", "cmyk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jpg = folder / "image.jpg";
        ASSERT_TRUE(
            imagetest::Convert("-size 33x17 -depth 8 rgba:" + raw + " -alpha off " + c.options + " " + jpg));
        const Bytes file = imagetest::ReadBytes(jpg);
        int w = 0, h = 0;
        const Bytes pixels = imagetest::DecodeWith(ReadJPEGFile, file, &w, &h);
        EXPECT_EQ(w, 33);
        EXPECT_EQ(h, 17);
        EXPECT_EQ(pixels, Expected(jpg, c.format));
    }
}

TEST(JPEGReader, CutShortForeignAndTwoComponentFilesGiveNull) {
    if (!imagetest::HaveConvert()) return;
    imagetest::TempFolder folder;
    const std::string jpg = folder / "image.jpg";
    ASSERT_TRUE(imagetest::Convert("-size 40x30 gradient:red-blue " + jpg));
    const Bytes file = imagetest::ReadBytes(jpg);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"cut in the scan", Bytes(file.begin(), file.begin() + file.size() * 2 / 3)},
        {"cut before the end marker", Bytes(file.begin(), file.end() - 2)},
        {"cut in the header", Bytes(file.begin(), file.begin() + 20)},
        {"not a JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
        // libjpeg writes one (ImageMagick does not).
        {"two components", EncodeJPEG(Bytes(8 * 8 * 2, 0x40).data(), 8, 8, 2, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        imagetest::ExpectRefused(ReadJPEGFile, c.bytes);
    }
    int w = 0, h = 0;
    EXPECT_EQ(imagetest::DecodeWith(ReadJPEGFile, file, &w, &h).size(), 40u * 30 * 4);
}

} // namespace
