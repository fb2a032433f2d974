// Every renderer's row loop, one table over them all: what it reports before
// each row and in which order it draws them, what a stop leaves drawn, that
// either callback may be absent, and that frames without rows or columns
// write nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "call_log.h"
#include "cross_fade.h"
#include "dissolve.h"
#include "iris_cases.h"
#include "iris_render.h"
#include "luma_fade.h"
#include "matte_kernel_cases.h"
#include "row_loop.h"
#include "test_frames.h"

namespace {

// One row as the loop meets it: the row drawn and the (current, total) the
// host is told before it.
struct RowStep {
    std::int32_t row, current, total;
};

// The rows from first to last in order, told as their index or their index + 1.
std::vector<RowStep> LinearSteps(std::int32_t rows, RowNumbering numbering) {
    std::vector<RowStep> steps;
    for (std::int32_t r = 0; r < rows; ++r) steps.push_back({r, numbering == RowNumbering::FromOne ? r + 1 : r, rows});
    return steps;
}

// The iris's pixel path over a frame its box covers: the even rows, then the
// odd ones, told (f + 1) x row - 0 - 1 of (last even - 0) + (last odd - 1).
std::vector<RowStep> IrisSteps(std::int32_t rows) {
    const std::int32_t lastEven = (rows - 1) / 2 * 2, lastOdd = rows / 2 * 2 - 1;
    std::vector<RowStep> steps;
    for (int field = 0; field < 2; ++field)
        for (std::int32_t y = field; y < rows; y += 2) steps.push_back({y, (field + 1) * y - 1, lastEven + lastOdd - 1});
    return steps;
}

using Render = std::function<std::int32_t(Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns,
                                          const RowCallbacks& callbacks)>;

struct RowLoopCase {
    std::string name;
    Render render;  // over every pixel of the frame, each drawn row changed
    std::vector<RowStep> (*steps)(std::int32_t rows);
    StopLeaves stopLeaves;
    std::int32_t (*finishedResult)(std::int32_t rows);
    std::int32_t stoppedResult;
    bool asksAboutRowsWithoutColumns;  // rows of no pixels are still reported and asked about
    std::int32_t wordsPerRow(std::int32_t columns) const { return name == "DissolveRowsYU10" ? columns / 2 : columns; }
};

void PrintTo(const RowLoopCase& c, std::ostream* os) { *os << c.name; }

std::int32_t One(std::int32_t) { return 1; }
std::int32_t Rows(std::int32_t rows) { return rows; }

// A one-pixel control image of a random grey: at t 1 every pixel takes a weight.
std::vector<std::uint8_t>& ControlBlock() {
    static std::vector<std::uint8_t> block = RandomMatteControlBlock(1, 1, 24, 0, 77);
    return block;
}
ControlImageView ControlView() {
    ControlImageView view;
    ViewControlImage(ControlBlock().data(), ControlBlock().size(), view);
    return view;
}

const std::vector<RowLoopCase>& RowLoopCases() {
    static const std::vector<RowLoopCase> cases = {
        {"CrossFadeRender",
         [](Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns, const RowCallbacks& c) {
             return CrossFadeRender(in, out, rows, columns, 1.0f, 1.0f, c);
         },
         [](std::int32_t rows) { return LinearSteps(rows, RowNumbering::FromOne); }, StopLeaves::LaterRows, One, 1,
         true},
        {"DissolveRows32",
         [](Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns, const RowCallbacks& c) {
             return DissolveRows32(in, out, rows, columns, 0, 0, c);
         },
         [](std::int32_t rows) { return LinearSteps(rows, RowNumbering::FromOne); }, StopLeaves::LaterRows, One, 1,
         true},
        {"DissolveRowsYU10",
         [](Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns, const RowCallbacks& c) {
             return DissolveRowsYU10(in, out, rows, columns, 0, 0, c);
         },
         [](std::int32_t rows) { return LinearSteps(rows, RowNumbering::FromOne); }, StopLeaves::LaterRows, One, 1,
         true},
        {"LumaFadeRows",
         [](Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns, const RowCallbacks& c) {
             return LumaFadeRows(in, out, rows, columns, 1.0f, 1, 0, c);
         },
         [](std::int32_t rows) { return LinearSteps(rows, RowNumbering::FromZero); }, StopLeaves::RowInHand, Rows, 0,
         true},
        {"FeatheredMatteRows",
         [](Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns, const RowCallbacks& c) {
             return FeatheredMatteRows(in, out, rows, columns, 0, 1.0f, ControlView(), c);
         },
         [](std::int32_t rows) { return LinearSteps(rows, RowNumbering::FromZero); }, StopLeaves::RowInHand, One, 0,
         true},
        {"HardMatteRows",
         [](Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns, const RowCallbacks& c) {
             return HardMatteRows(in, out, rows, columns, 0, 1.0f, ControlView(), c);
         },
         [](std::int32_t rows) { return LinearSteps(rows, RowNumbering::FromZero); }, StopLeaves::RowInHand, One, 0,
         true},
        // Turned, so that the pixel path draws it; its box covers the frame.
        {"RenderIris",
         [](Pixel32* in, const Pixel32* out, std::int32_t rows, std::int32_t columns, const RowCallbacks& c) {
             const IrisParams p = IrisAt(0, 0, 100, 0, 0, 1);
             return RenderIris(p, p, in, out, rows, columns, c);
         },
         IrisSteps, StopLeaves::RowInHand, One, 0, false},
    };
    return cases;
}

class RowLoopTest : public ::testing::TestWithParam<RowLoopCase> {
protected:
    void SetUp() override {
        activeLog = &log;
        const RowLoopCase& c = GetParam();
        words = c.wordsPerRow(kColumns);
        in = RandomFrame(static_cast<std::size_t>(kRows) * words, 5);
        out = RandomFrame(in.size(), 6);
        finished = in;
        EXPECT_EQ(c.render(finished.data(), out.data(), kRows, kColumns, RowCallbacks{}), c.finishedResult(kRows));
        for (std::int32_t r = 0; r < kRows; ++r) ASSERT_NE(Row(finished, r), Row(in, r)) << "row " << r;
    }
    void TearDown() override { activeLog = nullptr; }

    std::vector<Pixel32> Row(const std::vector<Pixel32>& frame, std::int32_t r) const {
        return {frame.begin() + r * words, frame.begin() + (r + 1) * words};
    }
    // Each row of frame as the finished render has it when drawn, else as In.
    void ExpectRowsDrawn(const std::vector<Pixel32>& frame, const std::vector<bool>& drawn, const std::string& what) {
        for (std::int32_t r = 0; r < kRows; ++r)
            EXPECT_EQ(Row(frame, r), Row(drawn[r] ? finished : in, r))
                << what << ": row " << r << (drawn[r] ? " not drawn" : " drawn");
    }

    static constexpr std::int32_t kRows = 6, kColumns = 10;
    std::int32_t words = 0;
    std::vector<Pixel32> in, out, finished;
    CallLog log;
};

std::vector<std::pair<std::int32_t, std::int32_t>> Told(const std::vector<RowStep>& steps, std::size_t count) {
    std::vector<std::pair<std::int32_t, std::int32_t>> told;
    for (std::size_t i = 0; i < count && i < steps.size(); ++i) told.emplace_back(steps[i].current, steps[i].total);
    return told;
}

TEST_P(RowLoopTest, ReportsAndAsksBeforeEveryRow) {
    const RowLoopCase& c = GetParam();
    const std::vector<RowStep> steps = c.steps(kRows);
    std::vector<Pixel32> frame = in;
    EXPECT_EQ(c.render(frame.data(), out.data(), kRows, kColumns, RowCallbacks{LogProgress, LogAbort}),
              c.finishedResult(kRows));
    EXPECT_EQ(log.progress, Told(steps, steps.size()));
    EXPECT_EQ(log.abortCalls, static_cast<int>(steps.size()));
    EXPECT_EQ(frame, finished);
}

// A stop at the first, second, a middle and the last question: the rows before
// it are drawn, the row in hand as the renderer's rule says, no later one; no
// report or question follows.
TEST_P(RowLoopTest, AStopLeavesTheLaterRowsAlone) {
    const RowLoopCase& c = GetParam();
    const std::vector<RowStep> steps = c.steps(kRows);
    for (const int stopAt : {1, 2, 4, kRows}) {
        log = CallLog{};
        log.abortAtCall = stopAt;
        std::vector<Pixel32> frame = in;
        EXPECT_EQ(c.render(frame.data(), out.data(), kRows, kColumns, RowCallbacks{LogProgress, LogAbort}),
                  c.stoppedResult)
            << "stop at question " << stopAt;
        EXPECT_EQ(log.progress, Told(steps, stopAt)) << "stop at question " << stopAt;
        EXPECT_EQ(log.abortCalls, stopAt);
        std::vector<bool> drawn(kRows, false);
        const int drawnSteps = c.stopLeaves == StopLeaves::LaterRows ? stopAt : stopAt - 1;
        for (int i = 0; i < drawnSteps; ++i) drawn[steps[i].row] = true;
        ExpectRowsDrawn(frame, drawn, "stop at question " + std::to_string(stopAt));
    }
}

TEST_P(RowLoopTest, EitherCallbackMayBeAbsent) {
    const RowLoopCase& c = GetParam();
    const std::vector<RowStep> steps = c.steps(kRows);
    std::vector<Pixel32> frame = in;
    EXPECT_EQ(c.render(frame.data(), out.data(), kRows, kColumns, RowCallbacks{LogProgress, nullptr}),
              c.finishedResult(kRows));
    EXPECT_EQ(log.progress, Told(steps, steps.size()));
    EXPECT_EQ(frame, finished);

    log = CallLog{};
    log.abortAtCall = 2;
    frame = in;
    EXPECT_EQ(c.render(frame.data(), out.data(), kRows, kColumns, RowCallbacks{nullptr, LogAbort}), c.stoppedResult);
    EXPECT_TRUE(log.progress.empty());
    EXPECT_EQ(log.abortCalls, 2);
    std::vector<bool> drawn(kRows, false);
    drawn[steps[0].row] = true;
    if (c.stopLeaves == StopLeaves::LaterRows) drawn[steps[1].row] = true;
    ExpectRowsDrawn(frame, drawn, "stop at the second question, without progress");
}

// Frames of one guard word: a render that writes anything changes it. Rows of
// 0 or less are neither reported nor asked about; rows without pixels are,
// once each, by the renderers that walk them.
TEST_P(RowLoopTest, FramesWithoutRowsOrColumnsWriteNothing) {
    const RowLoopCase& c = GetParam();
    const Pixel32 outWord = 0xFFFFFFFFu;
    struct Size {
        std::int32_t rows, columns;
    };
    for (const Size s : {Size{0, 5}, Size{-3, 5}, Size{-2147483647 - 1, 5}, Size{3, 0}, Size{3, -7},
                         Size{2, -2147483647 - 1}}) {
        log = CallLog{};
        Pixel32 guard = 0x12345678u;
        EXPECT_EQ(c.render(&guard, &outWord, s.rows, s.columns, RowCallbacks{LogProgress, LogAbort}),
                  c.finishedResult(s.rows))
            << s.rows << " x " << s.columns;
        EXPECT_EQ(guard, 0x12345678u) << s.rows << " x " << s.columns;
        const int asked = s.rows > 0 && c.asksAboutRowsWithoutColumns ? s.rows : 0;
        EXPECT_EQ(log.progress.size(), static_cast<std::size_t>(asked)) << s.rows << " x " << s.columns;
        EXPECT_EQ(log.abortCalls, asked) << s.rows << " x " << s.columns;
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, RowLoopTest, ::testing::ValuesIn(RowLoopCases()),
                         [](const ::testing::TestParamInfo<RowLoopCase>& info) { return info.param.name; });

// The loop itself, on plain callables: the numbering, and what a stop leaves.
TEST(ForEachRowTest, NumbersTheRowsAndStopsAsTold) {
    struct Case {
        RowNumbering numbering;
        StopLeaves stopLeaves;
        std::vector<std::int32_t> told, drawn;
    };
    for (const Case& c : {Case{RowNumbering::FromZero, StopLeaves::RowInHand, {0, 1, 2}, {0, 1}},
                          Case{RowNumbering::FromOne, StopLeaves::LaterRows, {1, 2, 3}, {0, 1, 2}}}) {
        std::vector<std::int32_t> told, drawn;
        int questions = 0;
        const RowCallbacks callbacks{[&](std::int32_t current, std::int32_t total) {
                                         told.push_back(current);
                                         EXPECT_EQ(total, 5);
                                     },
                                     [&] { return ++questions == 3; }};
        EXPECT_FALSE(ForEachRow(5, c.numbering, c.stopLeaves, callbacks, [&](std::int32_t r) { drawn.push_back(r); }));
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(drawn, c.drawn);
        drawn.clear();
        EXPECT_TRUE(ForEachRow(2, c.numbering, c.stopLeaves, RowCallbacks{}, [&](std::int32_t r) { drawn.push_back(r); }));
        EXPECT_EQ(drawn, (std::vector<std::int32_t>{0, 1}));
    }
}

}  // namespace
