// The portable parts of the preview host: the key lists and frame sizes a
// user types and the contact sheet's layout and labels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contact_sheet.h"
#include "frame_size.h"
#include "key_list.h"

namespace {

// One accepted --key argument and what parsing must make of it. The name keeps its case, spaces
// and commas as typed ("Center, X"), since NormalisedParameterName does the loose matching
// separately.
struct GoodList {
    const char* text;
    const char* name;
    // In the order typed, with times from 0 to 1000 and values compared exactly. The fractions
    // used, such as 1.25 and -0.5, have exact binary forms, so no tolerance is needed.
    std::vector<EditorKey> keys;
};

TEST(KeyList, ParsesNamesAndKeys) {
    // The name ends at the equals sign, not at a comma: "Center, X=0:-30,1000:0" gives the name
    // "Center, X" and two keys. Exponents are read (1e2 is 100), the first key need not be at time
    // 0 (250 is accepted), and both ends of the 32-bit signed range are valid values.
    const GoodList cases[] = {
        {"Radius=0:0,500:30,1000:50", "Radius", {{0, 0}, {500, 30}, {1000, 50}}},
        {"Center, X=0:-30,1000:0", "Center, X", {{0, -30}, {1000, 0}}},
        {"t=0:1e2,1000:-0.5", "t", {{0, 100}, {1000, -0.5}}},
        {"Angle=250:1.25,1000:360", "Angle", {{250, 1.25}, {1000, 360}}},
        {"R=0:-2147483648,1000:2147483647", "R", {{0, -2147483648.0}, {1000, 2147483647}}},
    };
    for (const GoodList& c : cases) {
        KeyList list;
        std::string error;
        // ASSERT rather than EXPECT, because the checks below read a list that a failed parse need
        // not have filled; the size check guards the indexing in the same way.
        ASSERT_TRUE(ParseKeyList(c.text, list, error)) << c.text << ": " << error;
        EXPECT_EQ(list.name, c.name);
        ASSERT_EQ(list.keys.size(), c.keys.size()) << c.text;
        for (std::size_t k = 0; k < c.keys.size(); ++k) {
            EXPECT_EQ(list.keys[k].time, c.keys[k].time) << c.text << " key " << k;
            EXPECT_EQ(list.keys[k].value, c.keys[k].value) << c.text << " key " << k;
        }
    }
}

TEST(KeyList, RefusesWhatTheEvaluationCannotUse) {
    // Each fragment tells one kind of refusal from another. 1e999 overflows a double and so fails
    // as a malformed key, while 1e300 is a finite number and fails on the range. The range is
    // tight: 2147483648 is one too many, and -2147483648.5 is refused though it is only half below
    // the lower end. A name of just punctuation and spaces (", ") counts as no name.
    const std::pair<const char*, const char*> cases[] = {
        {"Radius", "expected NAME=TIME:VALUE"},
        {"=0:0,1000:1", "expected NAME=TIME:VALUE"},
        {", =0:0,1000:1", "expected NAME=TIME:VALUE"},
        {"R=", "key \"\" is not TIME:VALUE"},
        {"R=0:0,,1000:1", "key \"\" is not TIME:VALUE"},
        {"R=0:0,1000:1,", "key \"\" is not TIME:VALUE"},
        {"R=0:0,1001:1", "key \"1001:1\" is not TIME:VALUE"},
        {"R=-1:0,1000:1", "key \"-1:0\" is not TIME:VALUE"},
        {"R=0:x,1000:1", "key \"0:x\" is not TIME:VALUE"},
        {"R=0:nan,1000:1", "key \"0:nan\" is not TIME:VALUE"},
        {"R=0:1e999,1000:1", "key \"0:1e999\" is not TIME:VALUE"},
        {"R=0 :0,1000:1", "key \"0 :0\" is not TIME:VALUE"},
        {"Radius=0:1e300,1000:0", "value 1e300 is outside the range any parameter takes, -2147483648 to 2147483647"},
        {"R=0:0,1000:-1e39", "value -1e39 is outside the range"},
        {"R=0:2147483648,1000:0", "value 2147483648 is outside the range"},
        {"R=0:0,1000:-2147483648.5", "value -2147483648.5 is outside the range"},
        {"R=0:0", "needs at least two keys, the last at time 1000"},
        {"R=0:0,500:1", "needs at least two keys, the last at time 1000"},
        {"R=0:0,500:1,500:2,1000:3", "key times must increase (500 follows 500)"},
        {"R=600:0,500:1,1000:3", "key times must increase (500 follows 600)"},
    };
    for (const auto& [text, message] : cases) {
        KeyList list;
        std::string error;
        EXPECT_FALSE(ParseKeyList(text, list, error)) << text;
        // rfind with position 0 can match only at the start, so the message must open by quoting
        // the whole argument; the reason may then stand anywhere after it.
        EXPECT_EQ(error.rfind(std::string("--key \"") + text + "\": ", 0), 0u) << text << ": " << error;
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
    }
}

TEST(KeyList, NamesMatchWithoutCaseSpacesOrPunctuation) {
    EXPECT_EQ(NormalisedParameterName("Center, X"), "centerx");
    EXPECT_EQ(NormalisedParameterName("center-x"), "centerx");
    EXPECT_EQ(NormalisedParameterName("Center Y"), NormalisedParameterName("CENTERY"));
    // Normalising must still keep the letters that tell two parameters apart.
    EXPECT_NE(NormalisedParameterName("Center X"), NormalisedParameterName("Center Y"));
}

TEST(FrameSize, ParsesWidthByHeight) {
    struct Case {
        const char* text;
        std::int32_t columns, rows;
    };
    // 16384 is the longest side on either axis, and 8192x4096 and 16384x2048 both come to 33554432
    // pixels, which is still accepted. Leading zeros do not make a number octal: 0640 is 640, not
    // 416.
    const Case cases[] = {
        {"640x360", 640, 360},
        {"1x1", 1, 1},
        {"16384x2048", 16384, 2048},
        {"2048x16384", 2048, 16384},
        {"8192x4096", 8192, 4096},
        {"0640x0360", 640, 360},
    };
    for (const Case& c : cases) {
        std::int32_t columns = 0, rows = 0;
        std::string error;
        ASSERT_TRUE(ParseSize(c.text, columns, rows, error)) << c.text << ": " << error;
        EXPECT_EQ(columns, c.columns) << c.text;
        EXPECT_EQ(rows, c.rows) << c.text;
    }
}

TEST(FrameSize, RefusesWhatCannotBeRendered) {
    // 4294967936 is 2^32 + 640, so a parser that wrapped to 32 bits would take it for 640.
    // 8192x4097 has both sides in range and is one row over the accepted 8192x4096, so it gets the
    // message about pixels instead of the one about the form.
    const std::pair<const char*, const char*> cases[] = {
        {"", "--size takes WIDTHxHEIGHT, both from 1 to 16384, not \"\""},
        {"640", "takes WIDTHxHEIGHT"},
        {"640x", "takes WIDTHxHEIGHT"},
        {"x360", "takes WIDTHxHEIGHT"},
        {"640*360", "takes WIDTHxHEIGHT"},
        {"640x360x2", "takes WIDTHxHEIGHT"},
        {"640x360 ", "takes WIDTHxHEIGHT"},
        {" 640x360", "takes WIDTHxHEIGHT"},
        {"640x360p", "takes WIDTHxHEIGHT"},
        {"+640x360", "takes WIDTHxHEIGHT"},
        {"640x-360", "takes WIDTHxHEIGHT"},
        {"-1x-1", "takes WIDTHxHEIGHT"},
        {"0x360", "takes WIDTHxHEIGHT"},
        {"640x0", "takes WIDTHxHEIGHT"},
        {"16385x1", "takes WIDTHxHEIGHT"},
        {"640.5x360", "takes WIDTHxHEIGHT"},
        {"4294967936x360", "takes WIDTHxHEIGHT"},
        {"640x99999999999999999999", "takes WIDTHxHEIGHT"},
        {"2147483648x2147483648", "takes WIDTHxHEIGHT"},
        {"8192x4097", "--size 8192x4097, more pixels than the preview renders"},
        {"16384x16384", "--size 16384x16384, more pixels"},
    };
    for (const auto& [text, message] : cases) {
        // Values that no case types, to show that a refused size leaves the caller's columns and
        // rows untouched.
        std::int32_t columns = 7, rows = 9;
        std::string error;
        EXPECT_FALSE(ParseSize(text, columns, rows, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
        EXPECT_EQ(columns, 7) << text;
        EXPECT_EQ(rows, 9) << text;
    }
}

TEST(ContactSheet, LaysOutRowsOfThumbnails) {
    struct Case {
        std::int32_t columns, rows, count, perRow;
        std::int32_t thumbColumns, thumbRows, sheetColumns, sheetRows;
    };
    // The sheet is as wide as its cells plus a gap of 4 on both sides of each: 5 x 160 + 6 x 4 =
    // 824. Each row of cells adds the thumbnail, a label band of 20 and a gap: 4 + 2 x (90 + 20 +
    // 4) = 232. With 3 frames the width shrinks to 3 x 160 + 4 x 4 = 496. Scaling 1000x1 to 160
    // columns would leave 0.16 of a row, hence the minimum of one.
    const Case cases[] = {
        {640, 360, 10, 5, 160, 90, 824, 232},   // two full rows
        {640, 360, 7, 5, 160, 90, 824, 232},    // the second row part-filled
        {640, 360, 3, 5, 160, 90, 496, 118},    // fewer frames than a row holds
        {50, 30, 12, 5, 50, 30, 274, 166},      // small frames keep their size
        {1000, 1, 2, 5, 160, 1, 332, 29},       // a thumbnail is at least one row
        {1, 1, 1, 1, 1, 1, 9, 29},
    };
    for (const Case& c : cases) {
        const SheetLayout layout = PlanSheet(c.columns, c.rows, c.count, c.perRow);
        EXPECT_EQ(layout.thumbColumns, c.thumbColumns) << c.columns << "x" << c.rows;
        EXPECT_EQ(layout.thumbRows, c.thumbRows) << c.columns << "x" << c.rows;
        EXPECT_EQ(layout.columns, c.sheetColumns) << c.columns << "x" << c.rows << " x " << c.count;
        EXPECT_EQ(layout.rows, c.sheetRows) << c.columns << "x" << c.rows << " x " << c.count;
    }
}

TEST(ContactSheet, PlacesThumbnailsAndLabelsThem) {
    const SheetLayout layout = PlanSheet(20, 10, 2, 5);
    // The first colour has alpha 0 and the second alpha 255, so the opaque result expected below
    // shows that the input's alpha is not carried over.
    std::vector<Frame> thumbnails = {Frame(20, 10, 0x00123456u), Frame(20, 10, 0xFF654321u)};
    const Frame sheet = MakeContactSheet(layout, thumbnails, {"0/1", "1/1"});
    ASSERT_EQ(sheet.columns, layout.columns);
    ASSERT_EQ(sheet.rows, layout.rows);
    // Thumbnails are drawn opaque, each in its cell.
    EXPECT_EQ(sheet.At(kSheetGap, kSheetGap), 0xFF123456u);
    EXPECT_EQ(sheet.At(kSheetGap + 19, kSheetGap + 9), 0xFF123456u);
    // The second cell starts after the left gap, the first thumbnail's 20 columns and another gap.
    EXPECT_EQ(sheet.At(2 * kSheetGap + 20, kSheetGap), 0xFF654321u);
    EXPECT_NE(sheet.At(kSheetGap + 20, kSheetGap), 0xFF123456u) << "the gap between the cells";
    // The label band under each thumbnail holds the text's pixels, and only there.
    int labelPixels = 0;
    // The band starts right under the 10 thumbnail rows. The corner pixel lies in the outer gap
    // and so serves as the background to compare with.
    for (std::int32_t y = kSheetGap + 10; y < kSheetGap + 10 + kSheetLabelBand; ++y)
        for (std::int32_t x = kSheetGap; x < kSheetGap + 20; ++x)
            labelPixels += sheet.At(x, y) != sheet.At(0, 0);
    EXPECT_GT(labelPixels, 10);
}

TEST(ContactSheet, LabelsAreClippedToThePicture) {
    Frame picture(8, 8, 0);
    // Starts left of and above the 8x8 picture and, at scale 2, runs past its right edge; the next
    // label has just the 2x2 corner at (6, 6) to draw in.
    DrawLabel(picture, -3, -2, "0123456789/-.", 2, 0xFFFFFFFFu);
    DrawLabel(picture, 6, 6, "8", 3, 0xFFFFFFFFu);
    int lit = 0;
    for (const Pixel32 pixel : picture.pixels) lit += pixel != 0;
    EXPECT_GT(lit, 0);
    EXPECT_EQ(LabelWidth("", 2), 0);
    // 23 fits four characters of 5 columns with 3 single gaps between them and none after the
    // last; scale 2 doubles the whole to 46.
    EXPECT_EQ(LabelWidth("10/9", 1), 23);
    EXPECT_EQ(LabelWidth("10/9", 2), 46);
}

}  // namespace
