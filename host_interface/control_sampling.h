#pragma once
// Which control column and row each frame column and row takes, by nearest
// neighbour: the matte renderers' rule. The media library follows it too, to
// deliver a picture larger than the frame with only the rows and columns the
// frame takes, at the frame's size: the renderers then map it pixel to pixel
// onto the same control pixels.

#include <algorithm>
#include <cstdint>
#include <vector>

// The control index (column or row) for each of frameSize frame positions:
// the step controlSize / frameSize as a float, accumulated in double
// (columns) or as a float (rows), truncated, and held inside the image.
inline std::vector<std::int32_t> ControlColumns(std::int32_t controlWidth, std::int32_t columns) {
    std::vector<std::int32_t> indices(static_cast<std::size_t>(std::max(columns, 0)));
    if (columns <= 0 || controlWidth <= 0) return indices;
    const float step = static_cast<float>(controlWidth) / static_cast<float>(columns);
    double position = 0.0;  // never rounded to a float
    for (std::int32_t& index : indices) {
        index = std::min(static_cast<std::int32_t>(position), controlWidth - 1);
        position += step;
    }
    return indices;
}

inline std::vector<std::int32_t> ControlRows(std::int32_t controlHeight, std::int32_t rows) {
    std::vector<std::int32_t> indices(static_cast<std::size_t>(std::max(rows, 0)));
    if (rows <= 0 || controlHeight <= 0) return indices;
    const float step = static_cast<float>(controlHeight) / static_cast<float>(rows);
    float position = 0.0f;  // rounded to a float after every row
    for (std::int32_t& index : indices) {
        index = std::min(static_cast<std::int32_t>(position), controlHeight - 1);
        position = position + step;
    }
    return indices;
}
