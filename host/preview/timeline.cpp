/*
 * Works out a transition's rate, length and start from the options and the clips, stopping with a
 * message at the first thing that cannot be met. The order in PlanTimeline matters: the rate comes
 * first because clip lengths and time spans are counted in frames at that rate, and the start
 * comes last because its default depends on the length. FieldOrderOfClips stands apart and only
 * reads what the clips report.
 */
#include "timeline.h"

namespace {

std::string RateText(const Rate& rate) {
    char text[32];
    // Six significant digits without trailing zeros: 25 prints as "25" and 29.97003 as "29.97".
    std::snprintf(text, sizeof text, "%.6g", rate.Value());
    return text;
}

}  // namespace

bool PlanTimeline(const Options& options, Source& in, Source& out, int defaultFrames, int maxFrames, bool movie,
                  Timeline& timeline, std::string& error) {
    timeline = Timeline{};
    timeline.join = in.clip || out.clip;
    // The In clip's rate wins over the Out clip's, and 10 frames a second serves when neither side
    // is a clip. An --fps option then replaces whichever was chosen.
    timeline.rate = in.clip ? in.info.rate : out.clip ? out.info.rate : Rate{10, 1};
    if (options.Has("fps") && !ParseRate(options.Get("fps"), timeline.rate, error)) return false;
    if (options.Has("fps") && !movie) Note("--fps sets the rate of the movie: without --movie it changes nothing");
    for (const Source* side : {&in, &out})
        if (side->clip && side->info.rate != timeline.rate)
            Note(side->pattern + " runs at " + RateText(side->info.rate) + " frames a second, the movie at " +
                 RateText(timeline.rate) + ": its frames are retimed to the movie's");

    if (options.Has("frames") && options.Has("length")) {
        error = "--frames and --length both give the transition's length: give one";
        return false;
    }
    // A join's transition lasts a second unless told otherwise.
    timeline.frames = timeline.join ? static_cast<int>(timeline.rate.Value() + 0.5) : defaultFrames;
    if (options.Has("length") && !ParseFrameSpan("length", options.Get("length"), timeline.rate, timeline.frames, error))
        return false;
    if (options.Has("frames") && !ParseCount(options, "frames", 1, 1, maxFrames, timeline.frames, error)) return false;
    // Catches lengths that did not come from --frames: a join's second, rounded to whole frames
    // (29.97 gives 30), can exceed maxFrames, and so can the caller's default.
    if (timeline.frames < 1 || timeline.frames > maxFrames) {
        error = "the transition must have from 1 to " + std::to_string(maxFrames) + " frames, not " +
                std::to_string(timeline.frames);
        return false;
    }

    if (options.Has("start") && !in.clip) {
        error = "--start says where in the In clip the transition starts, and --in " + in.pattern + " is no clip";
        return false;
    }
    if (in.clip) {
        // The clip's length is taken at the movie's rate, so it compares directly with the
        // transition's frames. By default the transition covers the clip's end: 100 frames and a
        // transition of 25 give start 75.
        const int inFrames = in.info.FramesAt(timeline.rate);
        timeline.start = inFrames - timeline.frames;
        if (options.Has("start") && !ParseFrameSpan("start", options.Get("start"), timeline.rate, timeline.start, error))
            return false;
        // A clip shorter than the transition makes the default start negative and is refused here
        // too. Ending exactly on the clip's last frame is allowed.
        if (timeline.start < 0 || timeline.start + timeline.frames > inFrames) {
            error = "the In clip " + in.pattern + " has " + Counted(inFrames, "frame") + ": a transition of " +
                    std::to_string(timeline.frames) + " cannot start at its frame " + std::to_string(timeline.start);
            return false;
        }
        in.first = timeline.start;
    }
    if (out.clip && out.info.FramesAt(timeline.rate) < timeline.frames) {
        error = "the Out clip " + out.pattern + " has " + Counted(out.info.FramesAt(timeline.rate), "frame") +
                ", fewer than the transition's " + std::to_string(timeline.frames);
        return false;
    }
    return true;
}

std::string FieldOrderOfClips(const Source& in, const Source& out) {
    for (const Source* side : {&in, &out}) {
        if (!side->clip) continue;
        const std::string& order = side->info.fieldOrder;
        // The first letter alone decides, so "tb" counts as top-first. A clip with any other value
        // is passed over, which lets the Out clip answer when the In clip has no order.
        if (order == "tt" || order == "tb") return "top-first";
        if (order == "bb" || order == "bt") return "bottom-first";
    }
    return "";
}
