/*
 * Writes a render's results: numbered PNG frames and a contact sheet in a folder, a movie, or
 * both, with an empty folder or movie path turning that output off. Open comes first, then Add
 * once per frame in rising order, then Finish, or Abandon for a stopped render. The sheet grows in
 * memory during Add and reaches disk only in Finish.
 */
#include "render_outputs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "options.h"

namespace {

// dir and name joined with the separator that dir already uses.
std::string InFolder(const std::string& directory, const std::string& name) {
    // "out/a" is joined with a slash, plain "out" with a backslash. The directory must not be
    // empty, since its last character is read; the callers test for that.
    const char separator = directory.find('/') != std::string::npos ? '/' : '\\';
    if (directory.back() == '/' || directory.back() == '\\') return directory + name;
    return directory + separator + name;
}

constexpr char kSheetName[] = "contact_sheet.png";

}  // namespace

std::string FrameFileName(int frame, int frames) {
    // The width comes from the highest index, so names sort in frame order: 1000 frames end at
    // frame_999.png, while 1001 start at frame_0000.png.
    const int digits = std::max(3, static_cast<int>(std::to_string(frames - 1).size()));
    char name[32];
    std::snprintf(name, sizeof name, "frame_%0*d.png", digits, frame);
    return name;
}

std::vector<std::string> OutputNames(int frames) {
    std::vector<std::string> names;
    for (int frame = 0; frame < frames; ++frame) names.push_back(FrameFileName(frame, frames));
    names.push_back(kSheetName);
    return names;
}

bool IsOutputName(const std::string& name) {
    if (name == kSheetName) return true;
    // For a name shorter than the fixed parts this subtraction wraps round; the size test below
    // comes first, so the wrapped value is never used.
    const std::size_t digits = name.size() - std::strlen("frame_.png");
    return name.size() > std::strlen("frame_.png") && name.rfind("frame_", 0) == 0 &&
           name.compare(name.size() - 4, 4, ".png") == 0 &&
           std::all_of(name.begin() + 6, name.begin() + 6 + static_cast<std::ptrdiff_t>(digits),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

bool RenderOutputs::Open(const std::string& folder, int frames, int sheetColumns, const MoviePlan& movie,
                         std::string& error) {
    folder_ = folder;
    movie_ = movie.path;
    frames_ = frames;
    if (!folder_.empty()) {
        layout_ = PlanSheet(movie.columns, movie.rows, frames, sheetColumns);
        sheet_ = EmptyContactSheet(layout_);
    }
    return movie_.empty() || writer_.Open(FindFfmpeg(), movie, error);
}

bool RenderOutputs::Add(const Frame& frame, int index, const std::string& label, std::string& error) {
    if (!movie_.empty() && !writer_.Write(frame, error)) return false;
    if (folder_.empty()) return true;
    if (!SaveFramePng(InFolder(folder_, FrameFileName(index, frames_)), frame, error)) return false;
    // Tiles are filled strictly in turn, so passing over the frame a tile waits for would hold up
    // the tiles after it.
    if (nextTile_ < layout_.tiles && index == SheetFrameOfTile(nextTile_, layout_.tiles, frames_))
        DrawSheetTile(sheet_, layout_, nextTile_++, ScaleFrame(frame, layout_.thumbColumns, layout_.thumbRows), label);
    return true;
}

bool RenderOutputs::Finish(const std::string& pluginName, std::string& error) {
    if (!folder_.empty()) {
        const std::string sheetPath = InFolder(folder_, kSheetName);
        if (!SaveFramePng(sheetPath, sheet_, error)) return false;
        std::printf("rendered %s of %s to %s, contact sheet %s\n", Counted(frames_, "frame").c_str(),
                    pluginName.c_str(), folder_.c_str(), sheetPath.c_str());
        if (layout_.tiles < frames_)
            std::printf("the contact sheet shows %d of the %d frames, evenly spread from the first to the last\n",
                        layout_.tiles, frames_);
    }
    if (movie_.empty()) return true;
    // If this fails, the frames and sheet already saved stay in the folder.
    if (!writer_.Finish(error)) return false;
    std::printf("movie written to %s\n", movie_.c_str());
    return true;
}

void RenderOutputs::Abandon() {
    if (!movie_.empty()) writer_.Abandon();
}
