// Our media-file readers on files written by ImageMagick, on damaged and
// hostile files, and the control-image layout they deliver.

#include "image_file.h"
#include "system_codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "test_frames.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector rather than an error, because the iterators
// of a failed stream are equal at once. Tests that could pass on empty input therefore need their
// own check that the sample was found.
Bytes ReadSample(const std::string& name) {
    std::ifstream file(std::string(IMAGE_SAMPLE_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The copy through memcpy allows any offset, aligned or not, but takes the four bytes in the
// machine's own order, so the little-endian fields of a BMP come out right on a little-endian
// machine. Nothing is checked here: the caller must know that at + 4 lies within the vector. Put32
// and Put16 below keep the same terms.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(Bytes& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// Blue, green, red of delivered pixel (x, y), y counted from the top as the
// reference is, whatever the depth.
struct Rgb {
    int blue, green, red;
};
Rgb DeliveredPixel(const DecodedImage& image, int x, int yFromTop) {
    // Delivered pictures hold the bottom row first, so the row is counted from the other end: in a
    // picture of 13 rows, yFromTop 0 is stored row 12.
    const std::size_t row = static_cast<std::size_t>(image.height - 1 - yFromTop);
    // Delivered rows follow one another without filler, so the pixel number times the bytes per
    // pixel is the whole address. The caller keeps x and yFromTop inside the picture.
    const std::uint8_t* p = image.pixels.data() + (row * image.width + x) * (image.bitsPerPixel / 8);
    switch (image.bitsPerPixel) {
        case 8: {
            // A palette entry takes four bytes, blue, green, red and one that is not compared.
            // Index 3 therefore starts at byte 12.
            const std::uint8_t* entry = image.palette.data() + 4 * p[0];
            return {entry[0], entry[1], entry[2]};
        }
        case 16: {
            const int word = p[0] | p[1] << 8;
            // Each five-bit channel is moved to the top of a byte and the low three bits stay 0,
            // so the brightest value 31 becomes 248, not 255. The sample test drops the same three
            // bits from its reference before comparing.
            return {(word & 0x1F) << 3, ((word >> 5) & 0x1F) << 3, ((word >> 10) & 0x1F) << 3};
        }
        // Serves both 24 and 32 bits, where blue, green and red come first; a fourth byte is left
        // out of the comparison.
        default: return {p[0], p[1], p[2]};
    }
}

// Goes by the two signature bytes alone, so a damaged file still counts as a BMP while they
// survive. The size is tested first because truncated files may hold fewer than two bytes.
bool IsBmp(const Bytes& file) { return file.size() >= 2 && file[0] == 'B' && file[1] == 'M'; }

// A control image delivered with only the picks of a whole one: the same
// header but for its size, the same palette, and pixel (k, j) the whole
// one's pixel (picks.rows[k], picks.columns[j]).
void ExpectPickedFrom(const Bytes& picked, const Bytes& whole, const PicturePicks& picks, const std::string& what) {
    // The fixed offsets below need a whole 40-byte header. The size of the picked block is not
    // tested, so the caller must hand over one with room for the header, the palette and all the
    // picks. A failed ASSERT leaves this helper only; the calling function goes on.
    ASSERT_GE(whole.size(), 40u) << what;
    EXPECT_EQ(Get32(picked, 4), picks.columns.size()) << what;
    EXPECT_EQ(Get32(picked, 8), picks.rows.size()) << what;
    // Bytes 12 to 19 are the planes, the bit depth and the compression, and 24 to 39 the
    // resolution and the colour counts. Bytes 20 to 23 between them are skipped, as they hold the
    // image size, the one other field that may differ with the number of pixels.
    EXPECT_TRUE(std::equal(whole.begin() + 12, whole.begin() + 20, picked.begin() + 12)) << what;
    EXPECT_TRUE(std::equal(whole.begin() + 24, whole.begin() + 40, picked.begin() + 24)) << what;
    const std::size_t bytesPerPixel = (whole[14] | whole[15] << 8) / 8;
    // The colour count at byte 32 is the true length of the palette, 0 where there is none. With
    // 256 colours the palette takes 1024 bytes and the pixels start at byte 1064; with none they
    // start at byte 40.
    const std::size_t paletteBytes = 4 * static_cast<std::size_t>(Get32(whole, 32));
    ASSERT_TRUE(std::equal(whole.begin() + 40, whole.begin() + 40 + paletteBytes, picked.begin() + 40)) << what;
    // Neither block pads its rows, so the two row lengths are plain products and no rounding to
    // four bytes may be added here.
    const std::size_t wholeRow = Get32(whole, 4) * bytesPerPixel, pickedRow = picks.columns.size() * bytesPerPixel;
    for (std::size_t k = 0; k < picks.rows.size(); ++k)
        for (std::size_t j = 0; j < picks.columns.size(); ++j) {
            // Picked rows are counted as the block stores them, from the bottom of the picture: a
            // pick of row 0 is the lowest row, unlike the y of DeliveredPixel.
            const auto from = whole.begin() + 40 + paletteBytes + picks.rows[k] * wholeRow + picks.columns[j] * bytesPerPixel;
            const auto to = picked.begin() + 40 + paletteBytes + k * pickedRow + j * bytesPerPixel;
            ASSERT_TRUE(std::equal(from, from + bytesPerPixel, to)) << what << ": pixel " << k << ", " << j;
        }
}

// The two roads a BMP takes to a control image must agree: the reader's
// (ReadBmp, then WriteControlImage) and the media library's (ReadBmpShape for
// the block's size, then WriteBmpControlImage straight from the file's bytes,
// with no picture in between). Both accept the same files, the shape is the
// picture's, and the blocks are the same bytes.
void ExpectBothBmpPathsAgree(const Bytes& file, const std::string& what) {
    const Bytes exact(file);  // nothing to read beyond, under ASan
    DecodedImage image, shape;
    std::string readError, shapeError;
    const bool read = ReadBmp(exact.data(), exact.size(), image, readError);
    const bool shaped = ReadBmpShape(exact.data(), exact.size(), shape, shapeError);
    // Both roads must give the same verdict, and this stops the helper if they do not, since the
    // comparisons below need both results. Whether the file should have been accepted is left to
    // the caller.
    ASSERT_EQ(shaped, read) << what << ": the reader says \"" << readError << "\", the shape \"" << shapeError << "\"";
    if (!read) {
        // Room for any picture the header could claim within the limits does not help.
        Bytes roomy(1 << 16);
        EXPECT_FALSE(WriteBmpControlImage(exact.data(), exact.size(), roomy.data(), roomy.size())) << what;
        std::uint64_t rowsOffset;
        // Here the head is the whole file, so the third road has every byte the others had and
        // must refuse as well.
        EXPECT_FALSE(ReadBmpHead(exact.data(), exact.size(), exact.size(), shape, rowsOffset, shapeError)) << what;
        return;
    }
    EXPECT_EQ(shape.width, image.width) << what;
    EXPECT_EQ(shape.height, image.height) << what;
    EXPECT_EQ(shape.bitsPerPixel, image.bitsPerPixel) << what;
    EXPECT_EQ(shape.palette, image.palette) << what;
    // The shape carries size, depth and palette only; its missing pixels are why the block size
    // below has to be put together from two parts.
    EXPECT_TRUE(shape.pixels.empty()) << what;

    // Both blocks start out filled with 0xEE, so a byte that one road writes and the other leaves
    // alone shows up as a difference.
    Bytes expected(ControlImageBytes(image), 0xEE);
    ASSERT_TRUE(WriteControlImage(image, expected.data(), expected.size())) << what;
    const std::size_t pixelBytes = static_cast<std::size_t>(shape.width) * shape.height * (shape.bitsPerPixel / 8);
    // Without pixels in the shape, ControlImageBytes counts the header and palette alone, and the
    // pixel bytes are added by hand. The sum must equal the size for the full picture, because the
    // vectors are compared with their lengths.
    Bytes block(ControlImageBytes(shape) + pixelBytes, 0xEE);
    ASSERT_TRUE(WriteBmpControlImage(exact.data(), exact.size(), block.data(), block.size())) << what;
    EXPECT_EQ(block, expected) << what;
    // The block has exactly the size needed, so one byte less must be refused rather than filled
    // as far as it goes.
    EXPECT_FALSE(WriteBmpControlImage(exact.data(), exact.size(), block.data(), block.size() - 1))
        << what << ": a block one byte short";

    // Only some rows and columns, in any order and repeated: each pixel is the
    // picked one of the whole block; a pick outside the picture is refused.
    const std::int32_t w = shape.width, h = shape.height;
    // Rows come first, then columns. For a picture of 21 by 13 this picks rows 12, 0, 6, 6 and
    // columns 7, 20, 0: out of order, with one repeat and both edges, twelve pixels in all. In a
    // picture of one pixel every pick falls to 0, which is still valid.
    const PicturePicks picks{{h - 1, 0, h / 2, h / 2}, {w / 3, w - 1, 0}};
    Bytes picked(block.size() + 12 * 4, 0xEE);  // twelve picked pixels may be more than the picture's
    ASSERT_TRUE(WriteBmpControlImage(exact.data(), exact.size(), picked.data(), picked.size(), &picks)) << what;
    ExpectPickedFrom(picked, expected, picks, what);
    // The buffer has the same size and filling as the one above, so comparing them whole also
    // covers the bytes behind the twelve pixels.
    Bytes pickedDecoded(picked.size(), 0xEE);
    ASSERT_TRUE(WriteControlImage(image, pickedDecoded.data(), pickedDecoded.size(), &picks)) << what;
    EXPECT_EQ(pickedDecoded, picked) << what << ": picked from the decoded picture";
    // Three refusals: a row one past the last (h itself, as rows run from 0 to h - 1), a negative
    // column, and a list with no rows at all.
    for (const PicturePicks& outside : {PicturePicks{{h}, {0}}, PicturePicks{{0}, {-1}}, PicturePicks{{}, {0}}}) {
        EXPECT_FALSE(WriteBmpControlImage(exact.data(), exact.size(), picked.data(), picked.size(), &outside)) << what;
        EXPECT_FALSE(WriteControlImage(image, picked.data(), picked.size(), &outside)) << what;
    }

    // The library's road for a file held only up to its pixels (and whole):
    // ReadBmpHead gives the same shape, and where it finds the rows stored as
    // they are delivered, those bytes of the file behind the header are the block.
    std::size_t pixelOffset = 0;  // as the file header claims it
    // Puts the little-endian offset together from byte 13 down to byte 10. The size test in the
    // loop condition leaves the offset at 0 for a file too short to hold the field.
    for (int b = 3; b >= 0 && file.size() >= 14; --b) pixelOffset = pixelOffset << 8 | file[10 + b];
    // The claimed offset is cut down to the file size, since the head is copied from that range
    // and a copy beyond the end would be undefined. The first round holds the bytes before the
    // pixels, the second the whole file.
    for (const std::size_t headBytes : {std::min(pixelOffset, file.size()), file.size()}) {
        const Bytes head(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(headBytes));
        DecodedImage headShape;
        // Starts at a value that is neither 0 nor a likely answer, so a successful call that
        // forgets to set it does not pass for "not straight".
        std::uint64_t rowsOffset = 99;
        std::string headError;
        // The held length and the full file length are passed separately: the head may end before
        // the pixels, while the size of the file still tells whether the rows fit in it.
        const bool headRead = ReadBmpHead(head.data(), head.size(), file.size(), headShape, rowsOffset, headError);
        // Success is demanded only when the whole file is held. With the shorter head a refusal is
        // allowed and the round is skipped, but a head that is accepted must give the same shape.
        if (headBytes == file.size()) {
            EXPECT_TRUE(headRead) << what << ": " << headError;
        }
        if (!headRead) continue;
        EXPECT_EQ(headShape.width, shape.width) << what;
        EXPECT_EQ(headShape.height, shape.height) << what;
        EXPECT_EQ(headShape.bitsPerPixel, shape.bitsPerPixel) << what;
        EXPECT_EQ(headShape.palette, shape.palette) << what;
        // An offset of 0 means the rows cannot be used as they are stored; it can never be a real
        // position, because the file header lies there.
        if (rowsOffset == 0) continue;
        // Has to stop the helper when it fails, as the copy below would otherwise run past the end
        // of the file.
        ASSERT_LE(rowsOffset + pixelBytes, file.size()) << what;
        Bytes straight(block.size(), 0xEE);
        // Writes the header and palette from the shape alone and returns the place for the pixels.
        // Copying the file's own bytes there must give the same block as full decoding,
        // filler-free and bottom row first.
        std::uint8_t* pixels = WriteControlHeader(headShape, pixelBytes, straight.data(), straight.size());
        ASSERT_NE(pixels, nullptr) << what;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(rowsOffset), pixelBytes, pixels);
        EXPECT_EQ(straight, expected) << what << ": rows read straight from byte " << rowsOffset;
    }
}

struct SampleCase {
    // Name in the sample directory. The reference lies beside it under the same name with .rgba
    // appended.
    const char* file;
    int bitsPerPixel;  // as delivered
    int tolerance;     // per channel, against convert's own decoding
};

class ImageSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(ImageSampleTest, ReadsWhatConvertWrote) {
    const SampleCase& c = GetParam();
    const Bytes file = ReadSample(c.file);
    // The reference is bare pixels, four bytes each in the order red, green, blue, alpha, top row
    // first and with no header.
    const Bytes reference = ReadSample(std::string(c.file) + ".rgba");
    // A missing sample reads as an empty file, and this tells that apart from a decoder that
    // failed.
    ASSERT_FALSE(file.empty()) << c.file;
    DecodedImage image;
    std::string error;
    const bool read = ReadImageFile(file.data(), file.size(), image, error);
    // Only where the system's codecs lack the format (WebP on some Windows).
    if (!read && error == kNoSystemDecoder) GTEST_SKIP() << c.file << ": " << error;
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(image.bitsPerPixel, c.bitsPerPixel);
    // The reference carries no width or height, so only the pixel count can be checked here. A
    // turned picture with its sides exchanged would pass this line and is caught by the pixel
    // comparison instead.
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(image.width) * image.height * 4);
    // The probe gives the same (upright) size without the pixels.
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(ProbeImageFile(file.data(), file.size(), width, height, error)) << error;
    EXPECT_EQ(width, image.width);
    EXPECT_EQ(height, image.height);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height * (c.bitsPerPixel / 8));
    // 16-bit pixels hold 5 bits per channel: compare them with the reference's top 5.
    const int drop = c.bitsPerPixel == 16 ? 3 : 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb got = DeliveredPixel(image, x, y);
            const std::uint8_t* want = reference.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
            // Puts the reference into the blue, green, red order of the delivered pixels. For
            // 16-bit pictures the shifts clear the low three bits, so 255 is compared as 248, the
            // most that DeliveredPixel can give.
            const int expected[3] = {want[2] >> drop << drop, want[1] >> drop << drop, want[0] >> drop << drop};
            const int actual[3] = {got.blue, got.green, got.red};
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_LE(std::abs(actual[ch] - expected[ch]), c.tolerance)
                    << c.file << " pixel (" << x << ", " << y << " from the top) channel " << ch << ": got "
                    << actual[ch] << ", convert read " << expected[ch];
        }
    }
    if (IsBmp(file)) ExpectBothBmpPathsAgree(file, c.file);
}

// The depth column records what is delivered, not what is stored: BMPs of 1 and 4 bits, 5-6-5 BMPs
// and all the other formats come out as 32 bits, while BMPs of 8, 24 and 32 bits and the 5-5-5 one
// keep their depth. JPEG decoders may round differently, so those files get a tolerance of 12 and
// the 5-6-5 BMP one of 4; the rest must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Files, ImageSampleTest,
    ::testing::Values(SampleCase{"b1.bmp", 32, 0}, SampleCase{"b4.bmp", 32, 0}, SampleCase{"b8.bmp", 8, 0},
                      // The old core header: 16-bit sizes, 3-byte palette entries.
                      SampleCase{"b4core.bmp", 32, 0}, SampleCase{"b8core.bmp", 8, 0},
                      SampleCase{"b24core.bmp", 24, 0},
                      SampleCase{"b8grey.bmp", 8, 0}, SampleCase{"b16v5.bmp", 16, 0},
                      SampleCase{"b565.bmp", 32, 4}, SampleCase{"b24.bmp", 24, 0}, SampleCase{"b24even.bmp", 24, 0},
                      SampleCase{"b24v5.bmp", 24, 0}, SampleCase{"b32.bmp", 32, 0}, SampleCase{"b32v5.bmp", 32, 0},
                      SampleCase{"image.png", 32, 0}, SampleCase{"image.jpg", 32, 12},
                      SampleCase{"image.gif", 32, 0}, SampleCase{"image.tga", 32, 0},
                      SampleCase{"image.pgm", 32, 0}, SampleCase{"image.ppm", 32, 0},
                      SampleCase{"levels15.pgm", 32, 0}, SampleCase{"bottomup.tga", 32, 0},
                      SampleCase{"rle.tga", 32, 0}, SampleCase{"mapped.tga", 32, 0}, SampleCase{"grey.tga", 32, 0},
                      SampleCase{"image.tif", 32, 0}, SampleCase{"image.webp", 32, 0},
                      SampleCase{"progressive.jpg", 32, 12}, SampleCase{"interlaced.gif", 32, 0},
                      // Turned upright by their orientation tags, as convert turns them.
                      SampleCase{"oriented.tif", 32, 0}, SampleCase{"oriented2.jpg", 32, 12},
                      SampleCase{"oriented3.jpg", 32, 12}, SampleCase{"oriented4.jpg", 32, 12},
                      SampleCase{"oriented5.jpg", 32, 12}, SampleCase{"oriented6.jpg", 32, 12},
                      SampleCase{"oriented7.jpg", 32, 12}, SampleCase{"oriented8.jpg", 32, 12}));

// A bottom-up file turned top-down: height negated, rows reversed.
Bytes TopDown(const Bytes& file, std::size_t rowBytes) {
    // Rows are read from the original and written to this copy; swapping within one buffer would
    // overwrite rows still to be read. The file must be bottom-up with a positive height at byte
    // 22, and rowBytes must include the filler.
    Bytes turned = file;
    const std::uint32_t offset = Get32(file, 10);
    const std::int32_t height = static_cast<std::int32_t>(Get32(file, 22));
    Put32(turned, 22, static_cast<std::uint32_t>(-height));
    // Whole stored rows move, filler included: of 13 rows, row 0 goes to place 12 and row 6 stays
    // where it is.
    for (std::int32_t y = 0; y < height; ++y)
        std::copy_n(file.begin() + offset + y * rowBytes, rowBytes, turned.begin() + offset + (height - 1 - y) * rowBytes);
    return turned;
}

TEST(BmpReaderTest, TopDownFilesAreDeliveredBottomRowFirst) {
    // The row lengths are those in the file, rounded up to four bytes. For 21 pixels, 24 bits need
    // 63 bytes and take 64, 8 bits need 21 and take 24, and 4 bits need 11 and take 12.
    struct {
        const char* file;
        std::size_t rowBytes;
    } cases[] = {{"b24.bmp", 64}, {"b8.bmp", 24}, {"b4.bmp", 12}};
    for (const auto& c : cases) {
        const Bytes file = ReadSample(c.file);
        DecodedImage bottomUp, topDown;
        std::string error;
        ASSERT_TRUE(ReadBmp(file.data(), file.size(), bottomUp, error)) << error;
        const Bytes turned = TopDown(file, c.rowBytes);
        ASSERT_TRUE(ReadBmp(turned.data(), turned.size(), topDown, error)) << c.file << ": " << error;
        // The sign of the stored height gives only the row order, so both files must report the
        // same positive height.
        EXPECT_EQ(topDown.height, bottomUp.height);
        EXPECT_TRUE(topDown.pixels == bottomUp.pixels) << c.file;
        std::int32_t width = 0, height = 0;
        ASSERT_TRUE(ProbeImageFile(turned.data(), turned.size(), width, height, error)) << error;
        EXPECT_EQ(width, bottomUp.width) << c.file;
        EXPECT_EQ(height, bottomUp.height) << c.file << ": probed with a positive height";
    }
}

TEST(BmpReaderTest, ReadsUncompressedSixteenBitsAsFiveFiveFive) {
    Bytes file = ReadSample("b16v5.bmp");  // bit fields 5-5-5
    DecodedImage fields, plain;
    std::string error;
    ASSERT_TRUE(ReadBmp(file.data(), file.size(), fields, error)) << error;
    Put32(file, 30, 0);  // the same pixels, uncompressed
    // Compression 0 at 16 bits means 5-5-5 by the BMP format itself, so the masks are no longer
    // needed and the pixels must come out as they did with them.
    ASSERT_TRUE(ReadBmp(file.data(), file.size(), plain, error)) << error;
    EXPECT_EQ(plain.bitsPerPixel, 16);
    EXPECT_TRUE(plain.pixels == fields.pixels);
}

TEST(BmpReaderTest, EightBitsWithZeroColoursUsedHaveAFullPalette) {
    Bytes file = ReadSample("b8.bmp");  // 256 entries
    // Byte 46 holds the number of colours used, where 0 stands for as many as the depth allows: 2
    // to the power 8, or 256 entries of four bytes.
    Put32(file, 46, 0);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(ReadBmp(file.data(), file.size(), image, error)) << error;
    EXPECT_EQ(image.palette.size(), 256u * 4);
}

struct HostileCase {
    const char* what;
    const char* file;
    std::size_t offset;  // where the hostile value goes
    int width;           // 2 or 4 bytes
    // Of this value the low 16 bits are written when the width is 2, and all 32 when it is 4.
    std::uint32_t value;
};

class HostileBmpTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBmpTest, IsRefused) {
    const HostileCase& c = GetParam();
    Bytes file = ReadSample(c.file);
    // Keeps the write below inside the file, and fails on a missing sample, which would otherwise
    // count as refused.
    ASSERT_GT(file.size(), c.offset + c.width);
    if (c.width == 2) Put16(file, c.offset, static_cast<std::uint16_t>(c.value));
    else Put32(file, c.offset, c.value);
    // Exactly the file's bytes, so that any read beyond them fails under ASan.
    const Bytes exact(file);
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(ReadImageFile(exact.data(), exact.size(), image, error)) << c.what;
    // The refusal must hold on every road a BMP can take. The table leaves the two signature bytes
    // alone, so the file is still recognised as a BMP and it is the header checks that are tried.
    ExpectBothBmpPathsAgree(exact, c.what);
}

// The offsets count from the start of the file: 10 is the pixel offset, 14 the header size, 18 the
// width, 22 the height, 26 the planes, 28 the depth, 30 the compression, 46 the colours used and
// 54 the first mask. Some values aim at the arithmetic: 0xFFFFFFF0 is -16 as a signed width,
// 0x80000000 has no positive counterpart in 32 bits, and 0x7C01 sets bit 0 apart from bits 10 to
// 14.
INSTANTIATE_TEST_SUITE_P(
    Headers, HostileBmpTest,
    ::testing::Values(HostileCase{"huge width", "b24.bmp", 18, 4, 0x7FFFFFFF},
                      HostileCase{"zero width", "b24.bmp", 18, 4, 0},
                      HostileCase{"negative width", "b24.bmp", 18, 4, 0xFFFFFFF0},
                      HostileCase{"zero height", "b24.bmp", 22, 4, 0},
                      HostileCase{"most negative height", "b24.bmp", 22, 4, 0x80000000},
                      HostileCase{"sides within the limit, area beyond", "b24.bmp", 18, 4, 0x10000},
                      HostileCase{"height past the pixel data", "b24.bmp", 22, 4, 14},
                      HostileCase{"pixel data offset past the end", "b24.bmp", 10, 4, 0xFFFFFFF0},
                      HostileCase{"header size past the end", "b24.bmp", 14, 4, 0xFFFFFFFF},
                      HostileCase{"unknown header size", "b24.bmp", 14, 4, 41},
                      HostileCase{"zero bits per pixel", "b24.bmp", 28, 2, 0},
                      HostileCase{"2 bits per pixel", "b8.bmp", 28, 2, 2},
                      HostileCase{"64 bits per pixel", "b24.bmp", 28, 2, 64},
                      HostileCase{"two planes", "b24.bmp", 26, 2, 2},
                      HostileCase{"JPEG compression", "b24.bmp", 30, 4, 4},
                      HostileCase{"bit fields on 24 bits", "b24.bmp", 30, 4, 3},
                      HostileCase{"more colours than 8 bits hold", "b8.bmp", 46, 4, 257},
                      HostileCase{"palette past the end", "b8.bmp", 46, 4, 0xFFFFFFFF},
                      HostileCase{"bit-field mask with a gap", "b16v5.bmp", 54, 4, 0x7C01}));

TEST(BmpReaderTest, RefusesRunLengthCompression) {
    const Bytes file = ReadSample("rle8.bmp");
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(ReadImageFile(file.data(), file.size(), image, error));
}

TEST(BmpReaderTest, RefusesEveryTruncation) {
    for (const char* name : {"b1.bmp", "b4.bmp", "b8.bmp", "b16v5.bmp", "b24.bmp", "b32v5.bmp", "b8core.bmp"}) {
        const Bytes file = ReadSample(name);
        // Runs through every length from 0 to one byte less than the file, so the cuts fall in the
        // headers, the palette and the pixels. Even the last one must be refused, although in
        // b24.bmp it takes only the filler byte of the last row, 63 of whose 64 bytes are pixels.
        for (std::size_t length = 0; length < file.size(); ++length) {
            // Each cut is a vector of its own length, so a read beyond it leaves the allocation
            // instead of finding the rest of the file.
            const Bytes cut(file.begin(), file.begin() + length);
            DecodedImage image;
            std::string error;
            EXPECT_FALSE(ReadImageFile(cut.data(), cut.size(), image, error)) << name << " cut to " << length;
            ExpectBothBmpPathsAgree(cut, std::string(name) + " cut to " + std::to_string(length));
        }
    }
}

// Damaged files of every type: truncated, and with bytes overwritten at random.
// Whatever is accepted must be whole; nothing may be read outside the bytes
// (the sanitizer build checks that).
TEST(ImageFileTest, SurvivesDamagedFiles) {
    // The fixed start makes every run damage the files in the same way, so a failure can be
    // repeated. Adding or moving a name in the list changes the damage done to the files after it.
    std::uint64_t seed = 99;
    for (const char* name : {"b8.bmp", "b16v5.bmp", "b24.bmp", "b32v5.bmp", "b8core.bmp", "image.png", "image.jpg", "image.gif",
                             "image.tga", "image.pgm", "image.ppm", "rle.tga", "mapped.tga", "image.tif", "image.webp",
                             "progressive.jpg", "interlaced.gif", "oriented6.jpg"}) {
        const Bytes file = ReadSample(name);
        ASSERT_FALSE(file.empty()) << name;
        for (int trial = 0; trial < 1000; ++trial) {
            Bytes damaged = file;
            // Every third trial cuts the file to somewhere between 0 and size - 1 bytes. The
            // others keep the length and overwrite one to four bytes; two hits may fall on the
            // same place, or write the value already there.
            if (trial % 3 == 0) {
                damaged.resize(NextRandom(seed) % file.size());
            } else {
                const int hits = 1 + static_cast<int>(NextRandom(seed) % 4);
                for (int h = 0; h < hits; ++h)
                    damaged[NextRandom(seed) % damaged.size()] = static_cast<std::uint8_t>(NextRandom(seed));
            }
            const Bytes exact(damaged);
            // Asked of the damaged bytes, not of the sample's name, since a hit on the signature
            // can make the file something other than a BMP.
            if (IsBmp(exact)) ExpectBothBmpPathsAgree(exact, std::string(name) + " damaged");
            DecodedImage image;
            std::string error;
            // A refusal is a good outcome here, and so is acceptance, as damage may touch only
            // colours. An accepted picture must keep within the size limits and have exactly the
            // pixels its size calls for.
            if (!ReadImageFile(exact.data(), exact.size(), image, error)) continue;
            ASSERT_TRUE(ImageSizeAllowed(image.width, image.height)) << name;
            ASSERT_EQ(image.pixels.size(),
                      static_cast<std::size_t>(image.width) * image.height * (image.bitsPerPixel / 8));
        }
    }
}

// At four bytes a pixel, 65536 x 65536 comes to 16 GiB, and the pixel count alone, 2 to the power
// 32, wraps to 0 in 32-bit arithmetic. The claim must be refused, not taken for a small picture.
TEST(ImageFileTest, RefusesAPngClaimingAHugeSize) {
    Bytes file = ReadSample("image.png");
    // The IHDR chunk's width and height, big-endian, at bytes 16 and 20.
    for (int b = 0; b < 4; ++b) file[16 + b] = file[20 + b] = b == 1 ? 0x01 : 0x00;  // 65536 x 65536
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(ReadImageFile(file.data(), file.size(), image, error));
}

// Files that made an earlier decoder read or write outside its buffers.
TEST(ImageFileTest, RefusesAJpegHuffmanTableOfMoreThan256Symbols) {
    Bytes file = ReadSample("image.jpg");
    std::size_t table = 0;
    // The search starts behind the two-byte start marker and ends at the first table marker, as
    // table then leaves 0. The 5 bytes skipped are two of marker, two of length and one of class
    // and number, which leads to the sixteen symbol counts.
    for (std::size_t i = 2; i + 1 < file.size() && table == 0; ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC4) table = i + 5;  // behind marker, length, class
    ASSERT_NE(table, 0u);
    // Sixteen counts of 255 claim 4080 symbols, where a table can hold at most 256.
    for (int i = 0; i < 16; ++i) file[table + i] = 0xFF;
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(ReadImageFile(file.data(), file.size(), image, error));
}

TEST(ImageFileTest, RefusesSixteenBitPgm) {
    const std::string header = "P5\n# a comment\n2 2\n65535\n";
    Bytes file(header.begin(), header.end());
    // A largest value of 65535 calls for two bytes a sample, so 2 x 2 pixels need these 8 bytes.
    // The raster is complete, and the refusal can only be for the depth.
    file.resize(file.size() + 8, 0x80);
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(ReadImageFile(file.data(), file.size(), image, error));
    // The counterpart with one byte a sample must be accepted, which shows that the comment line
    // in the header is not what the first file was refused for.
    const std::string eightBits = "P5\n# a comment\n2 2\n255\n";
    Bytes same(eightBits.begin(), eightBits.end());
    same.resize(same.size() + 4, 0x80);
    EXPECT_TRUE(ReadImageFile(same.data(), same.size(), image, error)) << error;
}

// Gives the characters without a terminating zero, so a header built this way ends exactly where
// the text does and pixels can be added straight behind it.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The JPEG with every marker segment of the given kind taken out.
Bytes WithoutSegments(const Bytes& jpeg, std::uint8_t marker) {
    // The start marker has no length field and is copied ahead of the loop; the input must hold at
    // least these two bytes.
    Bytes kept(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    // Stops at the start of the first scan (0xDA), because compressed data follows there that
    // cannot be walked by segment lengths. Segments between the later scans of a progressive file
    // are thus kept, whatever their kind.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        // The big-endian length counts its own two bytes but not the marker. A length of 67 thus
        // puts the next segment 69 bytes on.
        const std::size_t end = at + 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (jpeg[at + 1] != marker) kept.insert(kept.end(), jpeg.begin() + at, jpeg.begin() + end);
        at = end;
    }
    kept.insert(kept.end(), jpeg.begin() + at, jpeg.end());
    return kept;
}

// A fill byte before the first Huffman table, whose sixteen counts then claim
// 4080 symbols.
Bytes FilledHugeHuffmanTable(Bytes jpeg) {
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4) {
            // The counts are overwritten before the extra byte goes in, while i + 5 still points
            // at them; afterwards they lie one byte further on.
            for (int k = 0; k < 16; ++k) jpeg[i + 5 + k] = 0xFF;
            // JPEG allows any number of 0xFF bytes before a marker, so the file stays well formed
            // here, but a search that expects the segment right behind the previous one misses the
            // table.
            jpeg.insert(jpeg.begin() + i, 0xFF);
            // Needed to end the loop: the insertion moves the marker to i + 1, where the next
            // round would find it again and insert once more, without end.
            break;
        }
    return jpeg;
}

// Hostile and damaged files of every type: each is refused, whole, with no
// read or write outside its bytes (the sanitizer build checks that).
TEST(ImageFileTest, HostileFilesAreRefused) {
    // The size stands directly behind the carriage return. A reader that ends comments only at a
    // line feed would swallow it and take other numbers for the size.
    Bytes sixteenBits = Text("P5\n# a comment ending in a carriage return\r2 2\n65535\n");
    sixteenBits.resize(sixteenBits.size() + 8, 0x80);
    // The second number lies far beyond 64 bits. It must be refused, not wrapped round to some
    // small height that the 64 bytes below would satisfy.
    Bytes longNumber = Text("P6\n2 99999999999999999999999\n255\n");
    longNumber.resize(longNumber.size() + 64, 0x80);
    Bytes shortRaster = Text("P6\n4 4\n255\n");
    // 4 x 4 pixels of three bytes need 48, so 47 leaves out just the last sample.
    shortRaster.resize(shortRaster.size() + 47, 0x80);
    Bytes tgaIndexOutside = ReadSample("mapped.tga");
    // Byte 5 is the low byte of the map's length in the TGA header. The map itself stays in the
    // file, so nothing but the header speaks of two entries.
    tgaIndexOutside[5] = 2;  // a colour map of two entries, indices beyond it
    Bytes tgaShortRun = ReadSample("rle.tga");
    tgaShortRun.resize(tgaShortRun.size() / 2);
    Bytes webpCut = ReadSample("image.webp");
    // The size in the file's RIFF header is left as it was and now claims 20 bytes more than there
    // are.
    webpCut.resize(webpCut.size() - 20);
    Bytes tiffCut = ReadSample("image.tif");
    tiffCut.resize(tiffCut.size() / 2);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"JPEG with a fill byte before a Huffman table of 4080 symbols", FilledHugeHuffmanTable(ReadSample("image.jpg"))},
        {"JPEG without its quantisation tables", WithoutSegments(ReadSample("image.jpg"), 0xDB)},
        {"16-bit PGM behind a comment ending in a carriage return", sixteenBits},
        {"PPM with a number too long for any integer", longNumber},
        {"PPM one byte short", shortRaster},
        {"PGM of no rows or columns", Text("P5\n0 0\n255\n")},
        {"PGM without its last header byte", Text("P5\n1 1\n255")},
        {"TGA with colour indices beyond its map", tgaIndexOutside},
        {"TGA whose runs end early", tgaShortRun},
        {"WebP cut short", webpCut},
        {"TIFF cut in half", tiffCut},
    };
    for (const auto& c : cases) {
        const Bytes exact(c.file);
        DecodedImage image;
        // Declared anew for each file, so a message left by an earlier one cannot satisfy the
        // check that every refusal gives a reason.
        std::string error;
        EXPECT_FALSE(ReadImageFile(exact.data(), exact.size(), image, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A JPEG without its Huffman tables is refused, or decoded whole where the
// codec falls back to the standard tables (as some do for motion JPEG).
TEST(ImageFileTest, JpegWithoutHuffmanTablesIsRefusedOrWhole) {
    for (const char* name : {"image.jpg", "progressive.jpg"}) {
        const Bytes file = WithoutSegments(ReadSample(name), 0xC4);
        DecodedImage image;
        std::string error;
        // Either outcome passes, but not one in between: a refusal has to name its reason, and a
        // success must have the sample's full size of 21 x 13 pixels at four bytes each, 1092 in
        // all.
        if (!ReadImageFile(file.data(), file.size(), image, error)) {
            EXPECT_FALSE(error.empty()) << name;
            continue;
        }
        EXPECT_EQ(image.width, 21) << name;
        EXPECT_EQ(image.height, 13) << name;
        EXPECT_EQ(image.pixels.size(), 21u * 13 * 4) << name;
    }
}

// PGM and PPM samples are scaled from 0..largest to 0..255; one above the
// largest counts as the largest.
TEST(ImageFileTest, PortableAnymapLevelsAreScaled) {
    Bytes file = Text("P5\n4 1\n15\n");
    for (const std::uint8_t level : {0, 7, 15, 200}) file.push_back(level);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(ReadImageFile(file.data(), file.size(), image, error)) << error;
    // With 15 as the largest level, 7 becomes 7 * 255 / 15 = 119 exactly. The level 200 lies above
    // the largest and is taken as 15, which gives 255.
    const int expected[4] = {0, 119, 255, 255};
    for (int x = 0; x < 4; ++x) {
        // The one grey sample must reach all channels, so red and blue are both compared with it.
        EXPECT_EQ(DeliveredPixel(image, x, 0).red, expected[x]) << "level at column " << x;
        EXPECT_EQ(DeliveredPixel(image, x, 0).blue, expected[x]) << "level at column " << x;
    }
}

TEST(ImageFileTest, RefusesWhatIsNoImage) {
    const std::string text = "just some text, not a picture";
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(ReadImageFile(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), image, error));
    // An empty file may come without a buffer, so the length has to be looked at before the
    // pointer is used.
    EXPECT_FALSE(ReadImageFile(nullptr, 0, image, error));
}

// A BMP of a 40-byte header with bit-field compression, of a 16- or 32-bit
// picture as ReadBmp delivers it; the three masks behind the header, or left
// out with the pixels right behind it, as some writers do.
Bytes BitFieldsBmp(const DecodedImage& image, bool withMasks) {
    const std::size_t bytesPerPixel = static_cast<std::size_t>(image.bitsPerPixel / 8);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * bytesPerPixel;
    // Rounds the row up to four bytes as BMP files store it: 21 pixels of 16 bits are 42 bytes and
    // take 44.
    const std::size_t stride = (rowBytes + 3) & ~static_cast<std::size_t>(3);
    // The file header takes 14 bytes and the picture header 40. The pixels thus start at byte 54
    // without masks, and at byte 66 with three masks of four bytes.
    const std::size_t offset = 54 + (withMasks ? 12 : 0);
    // Filling with zeros supplies the row filler and the header fields not set below, the colour
    // counts among them.
    Bytes file(offset + stride * image.height, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    Put32(file, 10, static_cast<std::uint32_t>(offset));
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<std::uint32_t>(image.width));
    Put32(file, 22, static_cast<std::uint32_t>(image.height));
    Put16(file, 26, 1);
    Put16(file, 28, static_cast<std::uint16_t>(image.bitsPerPixel));
    Put32(file, 30, 3);  // bit fields
    if (withMasks) {
        const bool sixteen = image.bitsPerPixel == 16;
        // The standard masks in the order red, green, blue: five bits each for 16-bit pixels, one
        // byte each for 32-bit ones.
        Put32(file, 54, sixteen ? 0x7C00 : 0xFF0000);
        Put32(file, 58, sixteen ? 0x03E0 : 0xFF00);
        Put32(file, 62, sixteen ? 0x001F : 0xFF);
    }
    // The picture holds its bottom row first, and a positive height means the same order in the
    // file, so rows are copied without reversing them. Only the distance between them changes,
    // from rowBytes to stride.
    for (std::int32_t y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.begin() + y * rowBytes, rowBytes, file.begin() + offset + y * stride);
    return file;
}

TEST(BmpReaderTest, BitFieldsLeftOutAreTheStandardMasks) {
    for (const char* name : {"b16v5.bmp", "b24.bmp"}) {
        DecodedImage picture;
        std::string error;
        const Bytes sample = ReadSample(name);
        ASSERT_TRUE(ReadBmp(sample.data(), sample.size(), picture, error)) << error;
        if (picture.bitsPerPixel == 24) {  // widened to 32 bits, the fourth byte 0
            Bytes wide;
            // Goes three bytes at a time, so the 24-bit pixels must be free of filler, as
            // delivered pictures are.
            for (std::size_t i = 0; i < picture.pixels.size(); i += 3)
                wide.insert(wide.end(), {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 0});
            picture.pixels = wide;
            picture.bitsPerPixel = 32;
        }
        DecodedImage withMasks, withoutMasks;
        // The pixel offset, 66 or 54, shows whether masks lie between header and pixels. A reader
        // that took masks from byte 54 regardless would read the first pixels of the second file
        // as masks.
        const Bytes given = BitFieldsBmp(picture, true), leftOut = BitFieldsBmp(picture, false);
        ASSERT_TRUE(ReadBmp(given.data(), given.size(), withMasks, error)) << name << ": " << error;
        ASSERT_TRUE(ReadBmp(leftOut.data(), leftOut.size(), withoutMasks, error)) << name << ": " << error;
        EXPECT_EQ(withoutMasks.bitsPerPixel, picture.bitsPerPixel) << name;
        EXPECT_EQ(withoutMasks.pixels, withMasks.pixels) << name;
        // The colours are the picture's.
        ASSERT_EQ(withoutMasks.pixels.size(), picture.pixels.size()) << name;
        const std::size_t step = static_cast<std::size_t>(picture.bitsPerPixel / 8);
        // Compares both bytes of a 16-bit pixel but only three of a 32-bit one, leaving out the
        // fourth byte, which is no colour.
        for (std::size_t i = 0; i < picture.pixels.size(); i += step)
            ASSERT_TRUE(std::equal(picture.pixels.begin() + i, picture.pixels.begin() + i + std::min<std::size_t>(step, 3),
                                   withoutMasks.pixels.begin() + i))
                << name << " pixel " << i / step;
        ExpectBothBmpPathsAgree(given, std::string(name) + " with its masks");
        ExpectBothBmpPathsAgree(leftOut, std::string(name) + " without its masks");
    }
}

// Files whose rows are stored as the control image delivers them have them
// read straight from the file; all others are decoded. Either way the block
// is the same (ExpectBothBmpPathsAgree).
TEST(BmpReaderTest, RowsStoredAsDeliveredAreReadStraightFromTheFile) {
    std::uint64_t seed = 3;
    // Holds the seed by reference, so each call continues the sequence and every file in the table
    // gets bytes of its own.
    auto random = [&seed](std::size_t count) {
        Bytes bytes(count);
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(NextRandom(seed));
        return bytes;
    };
    auto picture = [&random](int bitsPerPixel, std::int32_t width, std::int32_t height) {
        DecodedImage image;
        image.width = width, image.height = height, image.bitsPerPixel = bitsPerPixel;
        image.pixels = random(static_cast<std::size_t>(width) * height * (bitsPerPixel / 8));
        // In 16-bit pictures this sets the bit that delivery drops, so the stored rows differ from
        // the delivered ones and must be decoded. In 32-bit pictures it makes the fourth byte
        // nonzero, and the rows still have to match byte for byte.
        for (std::uint8_t& byte : image.pixels) byte |= 0x80;  // bit 15 set in every 16-bit word
        return image;
    };
    const Bytes palette = random(1024);
    // Rows can be used as stored only if they have no filler, run bottom-up and need no change of
    // bits. Eight pixels of 8 bits (8 bytes) and four of 24 bits (12 bytes) need no filler; six of
    // 8 bits take 8 bytes for 6, and three of 24 bits take 12 for 9.
    const struct {
        const char* what;
        Bytes file;
        bool straight;
    } cases[] = {
        {"8 bits, rows of 8", Bmp8Bytes(8, 3, palette, random(24)), true},
        {"8 bits, rows of 6 padded to 8", Bmp8Bytes(6, 3, palette, random(18)), false},
        {"8 bits top-down", TopDown(Bmp8Bytes(8, 3, palette, random(24)), 8), false},
        {"24 bits, rows of 4", Bmp24Bytes(4, 3, random(36)), true},
        {"24 bits, rows of 3 padded", Bmp24Bytes(3, 3, random(27)), false},
        {"24 bits top-down", TopDown(Bmp24Bytes(4, 3, random(36)), 12), false},
        {"32 bits, standard masks", BitFieldsBmp(picture(32, 2, 3), true), true},
        {"16 bits: bit 15 is dropped", BitFieldsBmp(picture(16, 2, 3), true), false},
    };
    for (const auto& c : cases) {
        DecodedImage shape;
        std::uint64_t rowsOffset = 0;
        std::string error;
        ASSERT_TRUE(ReadBmpHead(c.file.data(), c.file.size(), c.file.size(), shape, rowsOffset, error))
            << c.what << ": " << error;
        // Any nonzero offset counts as straight here. Whether it is the right one is settled by
        // the call below, which copies the rows from that offset and compares the blocks.
        EXPECT_EQ(rowsOffset != 0, c.straight) << c.what;
        ExpectBothBmpPathsAgree(c.file, c.what);
    }
}

struct LayoutCase {
    const char* file;
    // The colour count expected in the header's field at byte 32, 0 for pictures without a
    // palette.
    std::uint32_t colours;
    // Follows from the count, as 40 header bytes and four for each colour: 1064 for 256 colours,
    // 40 for none. The test checks the table for this too.
    std::size_t pixelStart;
};

class ControlLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ControlLayoutTest, HeaderPaletteAndRowsWithoutFiller) {
    const LayoutCase& c = GetParam();
    const Bytes file = ReadSample(c.file);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(ReadImageFile(file.data(), file.size(), image, error)) << error;
    // Four bytes a pixel is the greatest depth, and 1120 more than covers the 1064 bytes of header
    // and full palette. The block is therefore always larger than the picture needs, which leaves
    // at least one byte behind the rows to look at.
    const std::size_t blockBytes = static_cast<std::size_t>(image.width) * image.height * 4 + 1120;
    Bytes block(blockBytes, 0xEE);
    ASSERT_TRUE(WriteControlImage(image, block.data(), block.size()));
    EXPECT_EQ(Get32(block, 0), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(Get32(block, 4)), image.width);
    EXPECT_EQ(static_cast<std::int32_t>(Get32(block, 8)), image.height);
    EXPECT_EQ(block[14] | block[15] << 8, image.bitsPerPixel);
    // The compression field is 0 for every depth, 16 bits included, so the pixels must be plain
    // 5-5-5 and no masks stand between header and rows.
    EXPECT_EQ(Get32(block, 16), 0u);
    EXPECT_EQ(Get32(block, 32), c.colours);
    EXPECT_EQ(40 + 4 * c.colours, c.pixelStart);
    // The rows go into the block unchanged, without the filler that BMP files have.
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), block.begin() + c.pixelStart));
    EXPECT_EQ(block[c.pixelStart + image.pixels.size()], 0xEE) << "nothing written behind the rows";
    // A block one byte short of the image is refused whole.
    Bytes shortBlock(c.pixelStart + image.pixels.size() - 1);
    EXPECT_FALSE(WriteControlImage(image, shortBlock.data(), shortBlock.size()));
}

INSTANTIATE_TEST_SUITE_P(Depths, ControlLayoutTest,
                         ::testing::Values(LayoutCase{"b8.bmp", 256, 1064}, LayoutCase{"b4.bmp", 0, 40},
                                           LayoutCase{"b16v5.bmp", 0, 40}, LayoutCase{"b24.bmp", 0, 40},
                                           LayoutCase{"b32.bmp", 0, 40}, LayoutCase{"image.png", 0, 40}));

TEST(ControlLayoutTest, SixteenColourEightBitImageHasRowsAtByte104) {
    Bytes file = ReadSample("b8.bmp");
    // The same file with a 16-entry palette: every index is below 16 after the mask.
    Put32(file, 46, 16);
    const std::uint32_t offset = Get32(file, 10);
    // Starts at the pixel offset, so the headers and the palette keep their values; the row filler
    // is masked along with the pixels, which does no harm.
    for (std::size_t i = offset; i < file.size(); ++i) file[i] &= 0x0F;
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(ReadBmp(file.data(), file.size(), image, error)) << error;
    Bytes block(static_cast<std::size_t>(image.width) * image.height * 4 + 1120);
    ASSERT_TRUE(WriteControlImage(image, block.data(), block.size()));
    EXPECT_EQ(Get32(block, 32), 16u);
    // 40 header bytes and 16 entries of four bytes put the first row at byte 104. With no index
    // above 15 the palette stays at 16 entries, unlike in the next test.
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), block.begin() + 104));
}

// An 8-bit file with fewer palette entries than its pixels' indices reach: the
// block holds all 256 entries, the file's and then black, so every index finds
// the entry the whole-file decoder gives it.
TEST(ControlLayoutTest, EightBitBlockHasEveryEntryAnIndexCanName) {
    Bytes file = ReadSample("b8.bmp");  // 21 x 13, 200 entries
    // Only the count changes. The pixels keep their indices, many of which may now lie beyond the
    // file's own 16 entries.
    Put32(file, 46, 16);
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(ReadBmp(file.data(), file.size(), image, error)) << error;
    // The decoder has extended the palette to reach the indices in use. Without that the
    // comparison below would look up entries that do not exist.
    ASSERT_GT(image.palette.size(), 16u * 4) << "the sample's indices reach past 16";
    Bytes block(static_cast<std::size_t>(image.width) * image.height * 4 + 1120, 0);
    ASSERT_TRUE(WriteBmpControlImage(file.data(), file.size(), block.data(), block.size()));
    EXPECT_EQ(Get32(block, 32), 256u);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::size_t index = image.pixels[i];
        // Indices are delivered as they stand, behind 40 header bytes and 256 entries of four
        // bytes, which makes 1064.
        ASSERT_EQ(block[1064 + i], index);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(block[40 + 4 * index + channel], image.palette[4 * index + channel]) << "index " << index;
    }
    // Looks at all four bytes of each added entry, so the unused one must be 0 as well as the
    // colours.
    for (std::size_t e = 16; e < 256; ++e) EXPECT_EQ(Get32(block, 40 + 4 * e), 0u) << "entry " << e << " is black";
}

TEST(ImageFileTest, FilterIsPairsEndedByAnEmptyText) {
    ASSERT_LE(kImageFilesFilterBytes, 300u);
    std::vector<std::string> texts;
    std::size_t at = 0;
    // Walks texts that each end in a zero byte and stops at the first empty one. The length is
    // tested first, so a list without that end stops the loop instead of being read beyond.
    while (at < kImageFilesFilterBytes && kImageFilesFilter[at] != '\0') {
        texts.emplace_back(kImageFilesFilter + at);
        // The extra 1 steps over the text's own zero byte. A list of "a", "b" and the empty text
        // takes 5 bytes: at goes 0, 2, 4, and 4 + 1 is the full size checked below.
        at += texts.back().size() + 1;
    }
    EXPECT_EQ(at + 1, kImageFilesFilterBytes) << "one empty text ends the list";
    ASSERT_EQ(texts.size() % 2, 0u);
    // Each pair is a description followed by its patterns, so texts[1] holds the patterns of the
    // first choice, which must cover these two types.
    EXPECT_NE(texts[1].find("*.bmp"), std::string::npos);
    EXPECT_NE(texts[1].find("*.png"), std::string::npos);
}

}  // namespace
