// The pixel path drawn band by band against the whole frame drawn at once:
// every word, for splits of the rows that fall anywhere, at the fields'
// bounding boxes too, and at every vector level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "iris_cases.h"
#include "iris_render.h"
#include "test_frames.h"

namespace {

struct PixelBandCase {
    const char* what;
    IrisParams even, odd;
};

// Soft edges and angles, both fields alike and apart, one field drawing
// nothing, an ellipse off the frame's edges, a soft edge wider than the
// radius, and a frame with nothing to draw.
const PixelBandCase kCases[] = {
    {"soft edge", IrisAt(0, 0, 20, 8, 0, 0), IrisAt(0, 0, 20, 8, 0, 0)},
    {"turned ellipse", IrisAt(-10, 5, 25, 0, 60, 30), IrisAt(-10, 5, 25, 0, 60, 30)},
    {"soft turned ellipse", IrisAt(5, -5, 30, 12, 40, 135), IrisAt(5, -5, 30, 12, 40, 135)},
    {"fields apart", IrisAt(-20, 10, 20, 6, 0, 0), IrisAt(15, -10, 35, 0, 30, 70)},
    {"even field alone", IrisAt(10, 0, 30, 9, 0, 0), IrisAt(0, 0, 0, 0, 0, 0)},
    {"odd field alone", IrisAt(0, 0, 0, 0, 0, 0), IrisAt(-10, 20, 30, 0, 50, 10)},
    {"off the edges", IrisAt(70, -60, 40, 10, 20, 200), IrisAt(65, -60, 40, 10, 20, 200)},
    {"soft edge wider than the radius", IrisAt(0, 0, 10, 25, 0, 5), IrisAt(0, 0, 10, 25, 0, 5)},
    {"nothing to draw", IrisAt(0, 0, 0, 0, 0, 45), IrisAt(0, 0, 0, 0, 0, 45)},
};

struct Shape {
    std::int32_t rows, columns;
};

// Where bands start: every bandRows rows, or (bandRows 0) at each field's
// first and last rows and the rows beside them, so that a band begins and ends
// at each edge of the bounding boxes, in either parity.
std::vector<std::int32_t> BandStarts(const IrisSpanFrame& geometry, std::int32_t rows, std::int32_t bandRows) {
    std::vector<std::int32_t> starts;
    if (bandRows > 0) {
        for (std::int32_t y = 0; y < rows; y += bandRows) starts.push_back(y);
        return starts;
    }
    starts.push_back(0);
    for (const IrisFieldGeometry* g : {&geometry.even, &geometry.odd})
        for (const std::int32_t y : {g->rowMin, g->rowMin + 1, g->rowMax, g->rowMax + 1})
            if (y > 0 && y < rows) starts.push_back(y);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// The band form over the frame, each band drawn over the In image's rows from
// its start, against RenderIrisWith at the same level. Empty when every word
// agrees, else the first that differs.
std::string CompareWithWholeFrame(const PixelBandCase& c, Shape shape, SimdLevel level, std::int32_t bandRows) {
    const std::size_t pixels = static_cast<std::size_t>(shape.rows) * shape.columns;
    const std::vector<Pixel32> in = RandomFrame(pixels, 17), out = RandomFrame(pixels, 18);
    std::vector<Pixel32> expected = in;
    RenderIrisWith(level, c.even, c.odd, expected.data(), out.data(), shape.rows, shape.columns, RowCallbacks{});

    IrisSpanFrame geometry;
    if (IrisSpanFrameOf(c.even, c.odd, shape.rows, shape.columns, geometry) && geometry.draws)
        return "not the pixel path";
    IrisPixelFrame frame;
    IrisPixelFrameOf(level, geometry, frame);
    std::vector<Pixel32> bands = in;
    bands.push_back(0xDEADBEEFu);
    const std::vector<std::int32_t> starts = BandStarts(geometry, shape.rows, bandRows);
    for (std::size_t b = 0; b < starts.size(); ++b) {
        const std::int32_t y = starts[b], end = b + 1 < starts.size() ? starts[b + 1] : shape.rows;
        const std::size_t at = static_cast<std::size_t>(y) * shape.columns;
        DrawIrisPixelRows(frame, bands.data() + at, out.data() + at, y, end - y);
    }
    if (bands.back() != 0xDEADBEEFu) return "a word after the frame changed";
    for (std::size_t i = 0; i < pixels; ++i)
        if (bands[i] != expected[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "pixel (%zu, %zu): 0x%08X, expected 0x%08X", i % shape.columns,
                          i / shape.columns, static_cast<unsigned>(bands[i]), static_cast<unsigned>(expected[i]));
            return text;
        }
    return {};
}

TEST(IrisPixelBandsTest, GiveTheWholeFrameForEverySplit) {
    const Shape shapes[] = {{23, 37}, {97, 211}, {1, 50}, {2, 17}, {60, 1}};
    for (const PixelBandCase& c : kCases)
        for (const Shape shape : shapes)
            for (const SimdLevel level : kSimdLevels)
                for (const std::int32_t bandRows : {0, 1, 2, 3, 8, shape.rows})
                    EXPECT_EQ(CompareWithWholeFrame(c, shape, level, bandRows), "")
                        << c.what << ", " << shape.columns << " x " << shape.rows << ", " << SimdLevelName(level)
                        << (bandRows == 0 ? ", split at the bounding boxes"
                                          : ", bands of " + std::to_string(bandRows));
}

}  // namespace
