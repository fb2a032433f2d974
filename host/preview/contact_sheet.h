#pragma once
// The contact sheet: every rendered frame shrunk to a thumbnail, side by side
// in rows, each labelled with its position in the transition ("3/9") in a tiny
// bitmap font drawn here, so no font files are needed.

#include <string>
#include <vector>

#include "picture.h"

struct SheetLayout {
    std::int32_t thumbColumns = 0, thumbRows = 0;  // thumbnail size
    std::int32_t perRow = 0;                       // thumbnails side by side
    std::int32_t columns = 0, rows = 0;            // sheet size
};

constexpr std::int32_t kSheetThumbWidth = 160;  // at most; smaller frames keep their width
constexpr std::int32_t kSheetGap = 4;
constexpr std::int32_t kSheetLabelBand = 20;

// The layout for count frames of the given size, perRow side by side (at most count).
SheetLayout PlanSheet(std::int32_t frameColumns, std::int32_t frameRows, std::int32_t count, std::int32_t perRow);

// Draws text with its top left corner at (x, y) from the picture's top left,
// each font pixel scale x scale, clipped to the rectangle [x, x + width).
// Characters the font lacks are left blank.
void DrawLabel(Frame& picture, std::int32_t x, std::int32_t y, const std::string& text, int scale, Pixel32 colour);

// The width in pixels of text drawn at scale.
std::int32_t LabelWidth(const std::string& text, int scale);

// The sheet of thumbnails (each thumbColumns x thumbRows), labelled.
Frame MakeContactSheet(const SheetLayout& layout, const std::vector<Frame>& thumbnails,
                       const std::vector<std::string>& labels);
