#pragma once
// One progress bar over a whole render: frames done, frames per second and
// the time left, moved on within each frame by the plug-in's progress reports
// and full at the end.

#include <chrono>
#include <cstdio>
#include <string>

// The bar's line for framesDone whole frames and frameFraction (0 to 1) of
// the next, of frameCount, elapsedSeconds after the render began.
std::string ProgressLine(int framesDone, double frameFraction, int frameCount, double elapsedSeconds);

class RenderProgress {
public:
    // shown false: nothing is written.
    RenderProgress(int frameCount, std::FILE* out, bool shown);

    // A progress report of the plug-in within the current frame: row current of total.
    void Within(long long current, long long total);
    // The current frame is done and written.
    void FrameDone();
    // The whole bar, with the time the render took, and the end of its line.
    void Finish();
    // Ends the line where the bar stands, for a render that stops early.
    void Stop();

private:
    void Draw();

    int frameCount_;
    std::FILE* out_;
    bool shown_;
    int framesDone_ = 0;
    double fraction_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawnAt_ = start_;
    std::string drawn_;
    int drawnCells_ = -1;
    bool ended_ = false;
};
