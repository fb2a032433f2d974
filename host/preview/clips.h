#pragma once
// Video clips through FFmpeg: what a clip holds (ffprobe), and its frames as
// raw pictures (an ffmpeg decoding into a frame channel).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ffmpeg_child.h"
#include "fit.h"
#include "picture.h"

// A frame rate as a fraction, such as 30000/1001.
struct Rate {
    std::int64_t numerator = 0, denominator = 1;

    double Value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
    std::string Text() const;  // "30000/1001", or "25"
    bool operator==(const Rate& other) const {
        return numerator * other.denominator == other.numerator * denominator;
    }
    bool operator!=(const Rate& other) const { return !(*this == other); }
};

// "25", "30000/1001" or "29.97" (29.97, 59.94 and 23.976 are the rates of
// 1001 divisions); false with a message.
bool ParseRate(const std::string& text, Rate& rate, std::string& error);

// A number of frames, "48", or of seconds at rate, "2s" or "1.5s"; false with
// a message naming option.
bool ParseFrameSpan(const std::string& option, const std::string& text, const Rate& rate, int& frames,
                    std::string& error);

// Whether the name is that of a video clip rather than a picture.
bool IsClipName(const std::string& path);

struct ClipInfo {
    std::string path;
    std::int32_t columns = 0, rows = 0;
    Rate rate;
    int frames = 0;
    double seconds = 0;
    bool audio = false;
    std::string fieldOrder;  // ffprobe's: "progressive", "tt", "bb", "tb", "bt" or empty
    double videoStart = 0;   // the seconds from the file's start to its first frame
    bool exactSeek = false;  // whether a seek finds any frame (the file indexes them)

    // Its length in frames at another rate.
    int FramesAt(const Rate& other) const;
};

bool ProbeClip(const FfmpegTool& tool, const std::string& path, ClipInfo& info, std::string& error);

// How a clip's frames are fitted to the movie's size and rate (the ffmpeg
// filters before anything else), a size as fit says.
std::string FitFilters(const ClipInfo& clip, const Rate& rate, std::int32_t columns, std::int32_t rows, FitMode fit);

// Decodes frames first to first + count - 1 of a clip, as ClipReader would
// read them, and keeps none: false with a message when they cannot be had.
bool CheckClipFrames(const FfmpegTool& tool, const ClipInfo& clip, const Rate& rate, std::int32_t columns,
                     std::int32_t rows, FitMode fit, int first, int count, std::string& error);

// Frames first to first + count - 1 of a clip at the movie's rate and size.
class ClipReader {
public:
    bool Open(const FfmpegTool& tool, const ClipInfo& clip, const Rate& rate, std::int32_t columns,
              std::int32_t rows, FitMode fit, int first, int count, std::string& error);
    // The next frame, in the frames' row order; false with a message.
    bool Next(Frame& frame, std::string& error);

private:
    std::string path_;
    std::int32_t columns_ = 0, rows_ = 0;
    std::vector<std::uint8_t> bytes_;
    FrameLink link_;
    ChildRun child_;  // ended before its channel goes
};
