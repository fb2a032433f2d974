// The span path written into a separate output, band by band, against the
// span path drawn in place over the In image: every word of every band, and
// the words it reports as read.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "iris_cases.h"
#include "iris_render.h"
#include "test_frames.h"

namespace {

struct SpanIntoCase {
    const char* what;
    IrisParams even, odd;
};

// Whole frames, partial runs, and each field layout: both fields alike, one
// field drawing nothing, the fields apart, the ellipse off the frame's edges,
// and a frame with nothing to draw.
const SpanIntoCase kCases[] = {
    {"whole frame", IrisAt(0, 0, 120, 0, 0, 0), IrisAt(0, 0, 120, 0, 0, 0)},
    {"partial runs", IrisAt(-15, 15, 25, 0, 0, 0), IrisAt(-15, 15, 25, 0, 0, 0)},
    {"fields apart", IrisAt(-20, 10, 20, 0, 60, 0), IrisAt(5, -5, 45, 0, 20, 0)},
    {"even field alone", IrisAt(10, 0, 30, 0, 40, 0), IrisAt(0, 0, 0, 0, 0, 0)},
    {"odd field alone", IrisAt(0, 0, 0, 0, 0, 0), IrisAt(-10, 20, 30, 0, 0, 0)},
    {"off the left and top edges", IrisAt(-60, -70, 30, 0, 0, 0), IrisAt(-60, -65, 30, 0, 0, 0)},
    {"off the right and bottom edges", IrisAt(70, 60, 35, 0, 80, 0), IrisAt(65, 60, 35, 0, 80, 0)},
    {"one row thin", IrisAt(0, 0, 10, 0, 100, 0), IrisAt(3, 0, 10, 0, 100, 0)},
    {"nothing to draw", IrisAt(0, 0, 0, 0, 0, 0), IrisAt(0, 0, 0, 0, 0, 0)},
};

struct Shape {
    std::int32_t rows, columns;
};

struct SpanForm {
    const char* name;
    DrawIrisSpansFn draw;
};

// The forms of the span copy that run here.
std::vector<SpanForm> SpanForms() {
    std::vector<SpanForm> forms = {{"SSE2", DrawIrisSpansIntoSse2}};
    if (const DrawIrisSpansFn wide = DrawIrisSpansIntoAvx512IfRuns()) forms.push_back({"512-bit", wide});
    return forms;
}

// The separate-output form over the frame in bands of bandRows rows, with the
// three frames starting at the given words of their lines. Empty when every
// word agrees with the in-place form and every band reports the words it read,
// else what differs first.
std::string CompareWithInPlace(DrawIrisSpansFn draw, const SpanIntoCase& c, Shape shape, std::int32_t bandRows,
                               RowStore store, std::size_t inShift, std::size_t outShift, std::size_t dstShift) {
    const std::size_t pixels = static_cast<std::size_t>(shape.rows) * shape.columns;
    // In words even and Out words odd, so that each result word tells where it came from.
    std::vector<Pixel32> in = RandomFrame(pixels + inShift, 7), out = RandomFrame(pixels + outShift, 8);
    for (Pixel32& p : in) p &= ~1u;
    for (Pixel32& p : out) p |= 1u;
    std::vector<Pixel32> expected(in.begin() + inShift, in.end());
    RenderIris(c.even, c.odd, expected.data(), out.data() + outShift, shape.rows, shape.columns, RowCallbacks{});

    IrisSpanFrame frame;
    if (!IrisSpanFrameOf(c.even, c.odd, shape.rows, shape.columns, frame)) return "not the span path";
    std::vector<Pixel32> dst(pixels + dstShift + 1, 0xDEADBEEFu);
    for (std::int32_t y = 0; y < shape.rows; y += bandRows) {
        const std::int32_t rows = std::min(bandRows, shape.rows - y);
        const std::size_t at = static_cast<std::size_t>(y) * shape.columns;
        const Pixel32 read = draw(frame, in.data() + inShift + at, out.data() + outShift + at,
                                  dst.data() + dstShift + at, y, rows, store);
        Pixel32 all = 0xFFFFFFFFu;
        for (std::size_t i = at; i < at + static_cast<std::size_t>(rows) * shape.columns; ++i) all &= expected[i];
        if (read != all) return "band at row " + std::to_string(y) + " reports other words read";
    }
    FenceStreamingStores();
    for (std::size_t i = 0; i < dstShift; ++i)
        if (dst[i] != 0xDEADBEEFu) return "a word before the output changed";
    if (dst.back() != 0xDEADBEEFu) return "a word after the output changed";
    for (std::size_t i = 0; i < pixels; ++i)
        if (dst[dstShift + i] != expected[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "pixel (%zu, %zu): 0x%08X, expected 0x%08X", i % shape.columns,
                          i / shape.columns, static_cast<unsigned>(dst[dstShift + i]),
                          static_cast<unsigned>(expected[i]));
            return text;
        }
    return {};
}

TEST(IrisSpanIntoTest, GivesTheInPlaceFrameInEveryBand) {
    const Shape shapes[] = {{23, 37}, {486, 720}, {97, 1101}, {1, 50}, {2, 17}};
    for (const SpanForm& form : SpanForms())
        for (const SpanIntoCase& c : kCases)
            for (const Shape shape : shapes)
                for (const std::int32_t bandRows : {1, 3, 8, shape.rows})
                    for (const RowStore store : {RowStore::Cached, RowStore::Streaming})
                        EXPECT_EQ(CompareWithInPlace(form.draw, c, shape, bandRows, store, 0, 0, 0), "")
                            << form.name << ", " << c.what << ", " << shape.columns << " x " << shape.rows
                            << ", bands of " << bandRows << (store == RowStore::Streaming ? ", streaming" : ", cached");
}

// Inputs and output starting at different words of their cache lines, so that
// the output's whole lines fall anywhere in the runs and the words between.
TEST(IrisSpanIntoTest, GivesTheInPlaceFrameAtEveryAlignment) {
    const Shape shape{61, 333};
    for (const SpanForm& form : SpanForms())
        for (const SpanIntoCase& c : kCases)
            for (std::size_t dstShift = 0; dstShift < 16; ++dstShift)
                for (const std::size_t inShift : {std::size_t{0}, std::size_t{5}})
                    EXPECT_EQ(CompareWithInPlace(form.draw, c, shape, 8, RowStore::Streaming, inShift, 11, dstShift),
                              "")
                        << form.name << ", " << c.what << ", output shifted " << dstShift << ", In shifted "
                        << inShift;
}

// With the In image as the output, the words outside the runs stay unread and
// untouched, and the band reports the Out words of its runs alone.
TEST(IrisSpanIntoTest, OverTheInImageCopiesOnlyTheRuns) {
    const Shape shape{45, 131};
    const std::size_t pixels = static_cast<std::size_t>(shape.rows) * shape.columns;
    for (const SpanForm& form : SpanForms())
        for (const SpanIntoCase& c : kCases) {
            std::vector<Pixel32> in = RandomFrame(pixels, 9), out = RandomFrame(pixels, 10);
            for (Pixel32& p : in) p &= ~1u;
            for (Pixel32& p : out) p |= 1u;
            std::vector<Pixel32> expected = in;
            RenderIris(c.even, c.odd, expected.data(), out.data(), shape.rows, shape.columns, RowCallbacks{});
            IrisSpanFrame frame;
            ASSERT_TRUE(IrisSpanFrameOf(c.even, c.odd, shape.rows, shape.columns, frame)) << c.what;
            for (std::int32_t y = 0; y < shape.rows; y += 8) {
                const std::int32_t rows = std::min(8, shape.rows - y);
                const std::size_t at = static_cast<std::size_t>(y) * shape.columns;
                Pixel32 runWords = 0xFFFFFFFFu;
                for (std::size_t i = at; i < at + static_cast<std::size_t>(rows) * shape.columns; ++i)
                    if (expected[i] & 1u) runWords &= expected[i];
                EXPECT_EQ(form.draw(frame, in.data() + at, out.data() + at, in.data() + at, y, rows, RowStore::Cached),
                          runWords)
                    << form.name << ", " << c.what << ", band at row " << y;
            }
            EXPECT_EQ(in, expected) << form.name << ", " << c.what;
        }
}

// The soft edge and the angle belong to the pixel path.
TEST(IrisSpanIntoTest, LeavesThePixelPathAlone) {
    IrisSpanFrame frame;
    EXPECT_FALSE(IrisSpanFrameOf(IrisAt(0, 0, 30, 5, 0, 0), IrisAt(0, 0, 30, 0, 0, 0), 40, 40, frame));
    EXPECT_FALSE(IrisSpanFrameOf(IrisAt(0, 0, 30, 0, 0, 0), IrisAt(0, 0, 30, 0, 0, 10), 40, 40, frame));
    EXPECT_TRUE(IrisSpanFrameOf(IrisAt(0, 0, 30, 0, 50, 0), IrisAt(0, 0, 30, 0, 0, 0), 40, 40, frame));
    EXPECT_TRUE(frame.draws);
}

}  // namespace
