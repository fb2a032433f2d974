// How the preview host guides its user: the names it suggests for a slip of
// the keys, its progress bar over a whole render, and the times it labels the
// frames with, and a contact sheet whose size does not grow with the render.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contact_sheet.h"
#include "plugin_profiles.h"
#include "progress.h"
#include "suggest.h"

namespace {

TEST(DidYouMean, SuggestsTheNameOneSlipAway) {
    const std::vector<std::string> plugins = {"glowfade", "greymatte", "iris", "mixfade", "scatter"};
    const std::vector<std::string> commands = {"describe", "setup", "render", "list"};
    struct Case {
        const char* typed;
        const std::vector<std::string>* candidates;
        const char* suggested;  // empty: nothing is near enough
    };
    const Case cases[] = {
        {"irsi", &plugins, "iris"},          // two letters swapped
        {"scater", &plugins, "scatter"},     // one left out
        {"MIXFADE", &plugins, "mixfade"},    // case alone is no slip at all
        {"greymate", &plugins, "greymatte"},
        {"glwofde", &plugins, "glowfade"},   // a swap and a letter left out
        {"rendr", &commands, "render"},
        {"lsit", &commands, "list"},
        {"ir", &plugins, ""},                // too short to guess from
        {"wipe", &plugins, ""},
        {"fade", &plugins, ""},
        {"mixfadeXYZ", &plugins, ""},       // three slips in ten letters
        {"", &plugins, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ClosestName(c.typed, *c.candidates), c.suggested) << c.typed;
    EXPECT_EQ(DidYouMean("irsi", plugins), " (did you mean iris?)");
    EXPECT_EQ(DidYouMean("wipe", plugins), "");
}

TEST(DidYouMean, NamesMatchWithoutCase) {
    EXPECT_TRUE(SameNameIgnoringCase("Iris.TRA", "iris.tra"));
    EXPECT_FALSE(SameNameIgnoringCase("iris", "iris.tra"));
    EXPECT_FALSE(SameNameIgnoringCase("iris", "irid"));
}

TEST(RenderProgress, OneBarOverTheWholeRender) {
    struct Case {
        int done;
        double fraction;
        int count;
        double elapsed;
        const char* line;
    };
    const Case cases[] = {
        {0, 0.0, 200, 0.0, "[..............................] 0/200 frames"},
        // Within the first frame the bar moves; no pace is known yet.
        {0, 0.5, 10, 0.3, "[#.............................] 0/10 frames"},
        {5, 0.0, 10, 2.0, "[###############...............] 5/10 frames, 2.5 fps, 0:02 left"},
        // Part of a frame moves the bar, not the pace or the time left.
        {5, 0.9, 10, 2.0, "[#################.............] 5/10 frames, 2.5 fps, 0:02 left"},
        {1, 0.0, 3, 40.0, "[##########....................] 1/3 frames, 40.0 s a frame, 1:20 left"},
        {2, 0.0, 4, 2.5, "[###############...............] 2/4 frames, 1.2 s a frame, 0:03 left"},
        {100, 0.0, 4000, 10.0, "[..............................] 100/4000 frames, 10.0 fps, 6:30 left"},
        {10, 0.0, 100000, 1.0, "[..............................] 10/100000 frames, 10.0 fps, 2:46:39 left"},
        {10, 0.0, 10, 4.0, "[##############################] 10/10 frames, 2.5 fps, done in 0:04"},
        // Reports beyond the frame's rows are held to the frame.
        {9, 7.0, 10, 4.0, "[##############################] 9/10 frames, 2.2 fps, 0:00 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLine(c.done, c.fraction, c.count, c.elapsed), c.line) << c.done << "/" << c.count;
}

TEST(RenderProgress, DrawsOnlyWhenShownAndEndsFull) {
    std::FILE* hidden = std::tmpfile();
    std::FILE* shown = std::tmpfile();
    ASSERT_TRUE(hidden && shown);
    RenderProgress quiet(3, hidden, false), bar(3, shown, true);
    for (RenderProgress* p : {&quiet, &bar}) {
        for (int frame = 0; frame < 3; ++frame) {
            for (int row = 0; row <= 100; ++row) p->Within(row, 100);
            p->FrameDone();
        }
        p->Finish();
    }
    EXPECT_EQ(std::ftell(hidden), 0);
    std::string text(static_cast<std::size_t>(std::ftell(shown)), '\0');
    std::rewind(shown);
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), shown), text.size());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::string last = text.substr(text.find_last_of('\r') + 1);
    EXPECT_EQ(last.rfind("[##############################] 3/3 frames", 0), 0u) << last;
    EXPECT_NE(last.find("done in"), std::string::npos) << last;
    // The bar moved within a frame: a part-way bar of 0 frames done was drawn.
    EXPECT_NE(text.find("[##########....................] 0/3 frames"), std::string::npos) << text;
    std::fclose(hidden);
    std::fclose(shown);
}

TEST(FrameTimeLabel, TheTimeThePluginDrewTheFrameAt) {
    struct Case {
        const char* plugin;
        std::int32_t position, duration;
        bool interlaced;
        const char* label;
    };
    const Case cases[] = {
        {"Cross Fade", 0, 9, false, "0.000"},
        {"Cross Fade", 9, 9, false, "1.000"},
        // The iris draws a frame that is not interlaced at the time of its middle.
        {"iris", 0, 9, false, "0.056"},
        {"iris", 9, 9, false, "1.056"},
        // Fields at their own times: the earlier field's first.
        {"Cross Fade", 0, 10, true, "0.000 0.050"},
        {"scatter", 3, 4, true, "0.750 0.875"},
        {"iris", 0, 10, true, "0.000 0.050"},
        // The fades of the dialog plug-ins draw both fields at the frame's time.
        {"Luminance Fade", 1, 3, true, "0.333"},
        {"Black To White", 2, 3, false, "0.667"},
        {"a plug-in of someone else's", 1, 4, false, "0.250"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameTimeLabel(ProfileFor(c.plugin), c.position, c.duration, c.interlaced), c.label)
            << c.plugin << " " << c.position << "/" << c.duration;
}

TEST(ContactSheet, ALongRenderShowsABoundedSelectionOfItsFrames) {
    struct Case {
        std::int32_t columns, rows, count;
        std::int32_t tiles;
        std::int32_t perRow = 5;
    };
    const Case cases[] = {
        {640, 360, 1, 1},
        {640, 360, 100, 100},
        {640, 360, 101, 100},
        {640, 360, 100000, 100},
        // Tall thumbnails: the rows that 64 MB of sheet holds, here one of five,
        {160, 16384, 100, 5},
        // or part of one when not even a whole row fits: 6 of 10 across.
        {160, 16384, 100, 6, 10},
        {1, 16384, 50, 50},
    };
    for (const Case& c : cases) {
        const SheetLayout layout = PlanSheet(c.columns, c.rows, c.count, c.perRow);
        EXPECT_EQ(layout.tiles, c.tiles) << c.columns << "x" << c.rows << " x " << c.count;
        // Within the bound, but for the gaps along the sheet's left and top edges.
        EXPECT_LE(std::int64_t{layout.columns} * layout.rows,
                  kMaxSheetPixels + std::int64_t{kSheetGap} * (layout.columns + layout.rows))
            << c.columns << "x" << c.rows << " x " << c.count;
        // The tiles show the first and the last frame and others in between, each once, in order.
        EXPECT_EQ(SheetFrameOfTile(0, layout.tiles, c.count), 0);
        if (layout.tiles > 1) {
            EXPECT_EQ(SheetFrameOfTile(layout.tiles - 1, layout.tiles, c.count), c.count - 1);
        }
        for (std::int32_t t = 1; t < layout.tiles; ++t)
            ASSERT_LT(SheetFrameOfTile(t - 1, layout.tiles, c.count), SheetFrameOfTile(t, layout.tiles, c.count)) << t;
    }
    // Evenly: ten tiles over 91 frames fall ten frames apart.
    for (std::int32_t t = 0; t < 10; ++t) EXPECT_EQ(SheetFrameOfTile(t, 10, 91), 10 * t);
    EXPECT_EQ(SheetFrameOfTile(1, 3, 4), 2);  // 1.5 rounds up
}

TEST(ContactSheet, TilesAreDrawnOneAtATimeIntoTheirCells) {
    const SheetLayout layout = PlanSheet(20, 10, 3, 2);
    Frame sheet = EmptyContactSheet(layout);
    const Pixel32 background = sheet.At(0, 0);
    DrawSheetTile(sheet, layout, 2, Frame(20, 10, 0xFF00FF00u), "");
    DrawSheetTile(sheet, layout, 3, Frame(20, 10, 0xFFFF0000u), "");  // beyond the layout: nothing
    const std::int32_t secondRow = kSheetGap + 10 + kSheetLabelBand + kSheetGap;
    EXPECT_EQ(sheet.At(kSheetGap, secondRow), 0xFF00FF00u);
    EXPECT_EQ(sheet.At(kSheetGap + 19, secondRow + 9), 0xFF00FF00u);
    EXPECT_EQ(sheet.At(kSheetGap, kSheetGap), background) << "the first cell is still empty";
    EXPECT_EQ(sheet.At(2 * kSheetGap + 20, secondRow), background) << "no fourth tile";
}

}  // namespace
