#include "progress.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBarCells = 30;

// "1:05", or "1:02:05" from an hour on.
std::string Clock(double seconds) {
    const long long whole = std::llround(std::max(0.0, seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string ProgressLine(int framesDone, double frameFraction, int frameCount, double elapsedSeconds) {
    const double done = std::clamp(framesDone + std::clamp(frameFraction, 0.0, 1.0), 0.0, double(frameCount));
    const int cells = frameCount > 0 ? static_cast<int>(kBarCells * done / frameCount) : kBarCells;
    std::string line = "[" + std::string(cells, '#') + std::string(kBarCells - cells, '.') + "] " +
                       std::to_string(framesDone) + "/" + std::to_string(frameCount) + " frames";
    char rate[64] = "";
    // A slow render tells its pace per frame rather than as "0.0 fps".
    const double fps = elapsedSeconds > 0 ? framesDone / elapsedSeconds : 0;
    if (framesDone > 0 && fps >= 1) std::snprintf(rate, sizeof rate, ", %.1f fps", fps);
    else if (framesDone > 0 && fps > 0) std::snprintf(rate, sizeof rate, ", %.1f s a frame", 1 / fps);
    line += rate;
    if (framesDone >= frameCount) return line + ", done in " + Clock(elapsedSeconds);
    // The time left follows from the pace of the whole frames so far: the
    // plug-in's reports cover its own part of a frame, not the writing of it.
    if (framesDone == 0 || elapsedSeconds <= 0) return line;
    return line + ", " + Clock(elapsedSeconds * (frameCount - framesDone) / framesDone) + " left";
}

RenderProgress::RenderProgress(int frameCount, std::FILE* out, bool shown)
    : frameCount_(frameCount), out_(out), shown_(shown) {}

void RenderProgress::Within(long long current, long long total) {
    fraction_ = total > 0 ? std::clamp(double(current) / double(total), 0.0, 1.0) : 0.0;
    Draw();
}

void RenderProgress::FrameDone() {
    ++framesDone_;
    fraction_ = 0;
    Draw();
}

void RenderProgress::Finish() {
    framesDone_ = frameCount_;
    fraction_ = 0;
    Draw();
    Stop();
}

void RenderProgress::Stop() {
    if (!shown_ || ended_ || drawn_.empty()) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    ended_ = true;
}

void RenderProgress::Draw() {
    if (!shown_ || ended_) return;
    const auto now = std::chrono::steady_clock::now();
    // Redraw when the bar grows or a frame is done, else a few times a second at
    // most, so a tall frame does not flood the terminal.
    const int cells = frameCount_ > 0 ? static_cast<int>(kBarCells * (framesDone_ + fraction_) / frameCount_) : 0;
    const int drawnCells = cells + framesDone_ * (kBarCells + 1);
    if (drawnCells == drawnCells_ && now - drawnAt_ < std::chrono::milliseconds(250)) return;
    drawnCells_ = drawnCells;
    drawnAt_ = now;
    std::string line = ProgressLine(framesDone_, fraction_, frameCount_, std::chrono::duration<double>(now - start_).count());
    // Blanks over what is left of a longer line drawn before.
    const std::size_t width = line.size();
    if (drawn_.size() > width) line.append(drawn_.size() - width, ' ');
    std::fprintf(out_, "\r%s", line.c_str());
    std::fflush(out_);
    line.resize(width);
    drawn_ = line;
}
