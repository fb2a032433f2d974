#pragma once
// The contact sheet: the rendered frames shrunk to thumbnails, side by side in
// rows, each labelled with its time in the transition ("0.333") in a tiny
// bitmap font drawn here, so no font files are needed. A long render's sheet
// shows a bounded number of its frames, spread evenly from the first to the
// last, so that it takes the memory of one sheet whatever the render's length.

#include <string>
#include <vector>

#include "picture.h"

struct SheetLayout {
    std::int32_t tiles = 0;                        // thumbnails on the sheet
    std::int32_t thumbColumns = 0, thumbRows = 0;  // thumbnail size
    std::int32_t perRow = 0;                       // thumbnails side by side
    std::int32_t columns = 0, rows = 0;            // sheet size
};

constexpr std::int32_t kSheetThumbWidth = 160;  // at most; smaller frames keep their width
constexpr std::int32_t kSheetGap = 4;
constexpr std::int32_t kSheetLabelBand = 20;
// At most this many thumbnails, and no more than this many sheet pixels (64 MB).
constexpr std::int32_t kMaxSheetTiles = 100;
constexpr std::int64_t kMaxSheetPixels = std::int64_t{16} << 20;

// The layout for count frames of the given size, perRow side by side (at most
// the tiles): a tile for every frame, or as many as the bounds allow.
SheetLayout PlanSheet(std::int32_t frameColumns, std::int32_t frameRows, std::int32_t count, std::int32_t perRow);

// The frame that tile shows of count frames on a sheet of tiles: the first
// and the last frame among them, the others evenly between.
std::int32_t SheetFrameOfTile(std::int32_t tile, std::int32_t tiles, std::int32_t count);

// Draws text with its top left corner at (x, y) from the picture's top left,
// each font pixel scale x scale, clipped to the rectangle [x, x + width).
// Characters the font lacks are left blank.
void DrawLabel(Frame& picture, std::int32_t x, std::int32_t y, const std::string& text, int scale, Pixel32 colour);

// The width in pixels of text drawn at scale.
std::int32_t LabelWidth(const std::string& text, int scale);

// A sheet of the layout's size with no thumbnails yet.
Frame EmptyContactSheet(const SheetLayout& layout);

// Draws thumbnail (thumbColumns x thumbRows) into its cell, the label under it.
void DrawSheetTile(Frame& sheet, const SheetLayout& layout, std::int32_t tile, const Frame& thumbnail,
                   const std::string& label);

// The sheet of thumbnails (each thumbColumns x thumbRows), labelled.
Frame MakeContactSheet(const SheetLayout& layout, const std::vector<Frame>& thumbnails,
                       const std::vector<std::string>& labels);
