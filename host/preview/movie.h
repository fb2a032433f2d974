#pragma once
// The MP4 or animated GIF a render makes: an ffmpeg encodes the raw frames it
// is sent, joined with the parts of the clips before and after the transition
// and with their sound cross-faded, whole or not at all.

#include <cstdint>
#include <string>
#include <vector>

#include "clips.h"

// Whether the name ends in an extension MovieWriter writes.
bool IsMovieName(const std::string& movie);

// Checks, before anything is rendered, that the movie can be made: a known
// kind, FFmpeg installed, its folder there. An MP4 of an odd size is padded
// to an even one, with a message. false with a message.
bool CheckMovie(const std::string& movie, std::int32_t columns, std::int32_t rows, std::string& error);

// The movie a render makes: the In clip's frames before the transition (when
// the In side is a clip), the transition frames sent to it, and the Out
// clip's frames after the transition (when the Out side is one).
struct MoviePlan {
    std::string path;  // ".mp4" or ".gif"
    std::int32_t columns = 0, rows = 0;
    Rate rate;
    const ClipInfo* head = nullptr;  // the In clip, or none
    int headFrames = 0;              // its frames before the transition
    const ClipInfo* tail = nullptr;  // the Out clip, or none
    int transitionFrames = 0;        // the tail starts after as many of its frames
    std::string interlaced;          // "", "top-first" or "bottom-first"
    FitMode fit = FitMode::Scale;    // how clips of another size are fitted
};

class MovieWriter {
public:
    MovieWriter() = default;
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;
    // A movie neither finished nor abandoned is abandoned.
    ~MovieWriter();

    bool Open(const FfmpegTool& tool, const MoviePlan& plan, std::string& error);
    bool Write(const Frame& frame, std::string& error);
    // Waits for the encoder and puts the movie in place; false with a message.
    bool Finish(std::string& error);
    // Stops the encoder and leaves no movie.
    void Abandon();

private:
    std::string path_, temporary_;
    std::vector<std::uint8_t> bytes_;
    FrameLink link_;
    ChildRun child_;  // ended before its channel goes
    bool running_ = false;
};
