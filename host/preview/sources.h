#pragma once
// What a render reads for each side: a still picture, a numbered sequence or
// a video clip, checked whole before anything is written.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "clips.h"
#include "fit.h"
#include "frame_size.h"
#include "options.h"
#include "picture.h"

// A still picture, a numbered sequence ("in_%03d.png") of which frame k of
// the render uses number first + k, or a clip, of which it uses frame first + k.
struct Source {
    std::string what;     // "In" or "Out"
    std::string pattern;  // the path as given
    bool sequence = false;
    int first = 0;
    Frame still;  // the loaded still picture
    FitMode fit = FitMode::Scale;  // how pictures of another size are made the frame size
    bool clip = false;
    ClipInfo info;                        // the clip's
    std::unique_ptr<ClipReader> reader;   // its frames, once the render runs

    std::string PathOf(int frame) const {
        if (!sequence) return pattern;
        char path[MAX_PATH * 2];
        std::snprintf(path, sizeof path, pattern.c_str(), first + frame);
        return path;
    }
};

// Opens the source named by option (what: "In" or "Out"); false with a message.
bool OpenSource(const char* option, const char* what, const Options& options, Source& source, std::string& error);

// The size of the source's pictures or clip.
bool SourceSize(const Source& source, std::int32_t& columns, std::int32_t& rows, std::string& error);

// Starts reading a clip's frames, from frame first of it, count of them.
bool StartClip(Source& source, const Rate& rate, std::int32_t columns, std::int32_t rows, int count,
               std::string& error);

// How many consecutive pictures the sequence holds, up to limit.
int SequenceLength(const Source& source, int limit);

// The number of frames when --frames leaves it open: the length of the
// sequences among in and out (fallback when neither is one). Sequences of
// different lengths, or one with a gap after which more pictures follow, would
// be cut short: false with a message, unless keepGoing, which says so and
// renders the frames that all have pictures.
bool FramesOfSequences(const Source& in, const Source& out, int limit, int fallback, bool keepGoing, int& frames,
                       std::string& error);

// Checks every picture the render will read, before anything is written:
// readable, and of the frame size, or fitted to it unless its fit is Refuse;
// note then says what is fitted, for the user once every check has passed.
bool CheckSource(const Source& source, int frames, std::int32_t columns, std::int32_t rows, std::string& note,
                 std::string& error);

// The picture for frame, at the frame size.
bool LoadSourceFrame(Source& source, int frame, std::int32_t columns, std::int32_t rows, Frame& picture,
                     std::string& error);
