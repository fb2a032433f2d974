#pragma once
// The row loop of every renderer: before each row it reports progress and asks
// whether to stop, through plain callables. The render branch binds them to
// the host's callbacks (a test to its own), so that no renderer sees the
// host's types or calling convention.

#include <cstdint>
#include <functional>

// What a renderer is told before each row; either may be empty, and is then
// skipped.
struct RowCallbacks {
    std::function<void(std::int32_t current, std::int32_t total)> progress;
    std::function<bool()> stop;  // true: the host asks to stop
};

// Reports (current, total), then asks whether to stop: true when asked to.
inline bool ReportAndAskToStop(const RowCallbacks& callbacks, std::int32_t current, std::int32_t total) {
    if (callbacks.progress) callbacks.progress(current, total);
    return callbacks.stop && callbacks.stop();
}

// The row number the host is told: the row's index, or the index + 1.
enum class RowNumbering { FromZero, FromOne };

// What a stop leaves undrawn: the row in hand and every later one, or only the
// later ones (the row in hand is drawn first).
enum class StopLeaves { RowInHand, LaterRows };

// drawRow(r) for the rows r = 0 to rows - 1, each after ReportAndAskToStop
// with (its number, rows). Nothing is called for rows of 0 or less. True when
// every row was drawn, false when a stop ended the loop.
template <class DrawRow>
bool ForEachRow(std::int32_t rows, RowNumbering numbering, StopLeaves stopLeaves, const RowCallbacks& callbacks,
                DrawRow&& drawRow) {
    for (std::int32_t r = 0; r < rows; ++r) {
        const bool stop = ReportAndAskToStop(callbacks, numbering == RowNumbering::FromOne ? r + 1 : r, rows);
        if (stop && stopLeaves == StopLeaves::RowInHand) return false;
        drawRow(r);
        if (stop) return false;
    }
    return true;
}
