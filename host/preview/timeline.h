#pragma once
// Where a render's transition lies in time: how many frames it has, at what
// rate, and, when a side is a clip, where in the clips it starts. With a clip
// on either side the render joins them: the In clip up to the transition, the
// transition, then the Out clip after it.

#include <string>

#include "clips.h"
#include "options.h"
#include "sources.h"

struct Timeline {
    int frames = 0;    // of the transition
    Rate rate;         // of the movie
    int start = 0;     // the In clip's frame that the transition starts at
    bool join = false; // a clip on either side
};

// From --frames or --length, --fps and --start and the clips; defaultFrames
// is the length without a clip or those options. Sets the clips' first
// frames. false with a message.
bool PlanTimeline(const Options& options, Source& in, Source& out, int defaultFrames, int maxFrames, bool movie,
                  Timeline& timeline, std::string& error);

// The field order of an interlaced clip, "top-first" or "bottom-first", or
// "" when neither side is one.
std::string FieldOrderOfClips(const Source& in, const Source& out);
