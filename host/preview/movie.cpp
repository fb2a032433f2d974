/*
 * Builds one ffmpeg command line that joins the In clip's head, the raw frames sent through a
 * channel and the Out clip's tail, then feeds the encoder frame by frame. CheckMovie needs no
 * writer and can run before any rendering. A MovieWriter goes through Open, then Write for each
 * transition frame, then Finish. The encoder writes under a temporary name that becomes the
 * movie's name only once it has ended well; a failure in Open, in Write or of the encoder itself
 * goes to Abandon, which removes the partial file.
 */
#include "movie.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "options.h"
#include "output_file.h"
#include "utf8_path.h"

namespace {

// Only text is lowered, so end must be given in lower case: "Clip.MP4" matches ".mp4". A text
// shorter than end is refused first, as the index below would wrap around.
bool EndsWith(const std::string& text, const char* end) {
    const std::size_t length = std::strlen(end);
    if (text.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - length + i])) != end[i]) return false;
    return true;
}

// Seconds of frames at rate, as ffmpeg's filters take a time.
std::string Seconds(int frames, const Rate& rate) {
    // Six decimals keep the sound's length within a microsecond of the frames': 25 frames at a
    // rate of 25 give "1.000000".
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", frames / rate.Value());
    return text;
}

// Both sides, silence included, pass through the same conversion, so that the cross-fade joins two
// streams of one sample rate, format and layout.
constexpr char kSound[] = "aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo";

// The sound of one side, exactly as long as its frames: the clip's own, or
// silence for a picture or a clip without sound.
std::string SideSound(const ClipInfo* clip, int input, int frames, const Rate& rate, const char* label) {
    const std::string length = Seconds(frames, rate);
    // The sound is cut when longer than the frames and padded with silence when shorter, so the
    // cross-fade lands on the right frames whatever the length of the clip's own track.
    if (clip != nullptr && clip->audio)
        return "[" + std::to_string(input) + ":a]" + kSound + ",atrim=end=" + length + ",apad=whole_dur=" + length +
               ",asetpts=PTS-STARTPTS[" + label + "];";
    return std::string("anullsrc=r=48000:cl=stereo,atrim=duration=") + length + "," + kSound + "[" + label + "];";
}

// The inputs and filters of the encoder: the In clip up to the transition,
// the frames sent through the channel, the Out clip after it, joined into [v]
// (and, when either clip has sound, [a]).
std::vector<std::string> EncoderArguments(const FfmpegTool& tool, const MoviePlan& plan, const std::string& channel,
                                          const std::string& temporary, bool gif) {
    const std::string size = std::to_string(plan.columns) + "x" + std::to_string(plan.rows);
    std::vector<std::string> words = {"-nostdin", "-v", "error", "-y"};
    // inputs numbers the -i arguments in the order they are added, and the graph refers to them by
    // that number; parts counts the pictures that concat joins. The two differ when a clip is
    // there only for its sound.
    int inputs = 0, parts = 0;
    std::string graph, joined;
    // A clip is an input for its sound even when none of its frames lie outside the transition.
    if (plan.head != nullptr) {
        // The In clip has to be the first input: the graph names it as 0, both for its picture
        // here and for its sound further down.
        words.insert(words.end(), {"-i", tool.PathFor(plan.head->path)});
        ++inputs;
    }
    if (plan.head != nullptr && plan.headFrames > 0) {
        graph += "[0:v]" + FitFilters(*plan.head, plan.rate, plan.columns, plan.rows, plan.fit) + ",trim=end_frame=" +
                 std::to_string(plan.headFrames) + ",setpts=PTS-STARTPTS[head];";
        joined += "[head]";
        ++parts;
    }
    // The channel is input 1 after an In clip and input 0 without one.
    const int sent = inputs++;
    words.insert(words.end(), {"-f", "rawvideo", "-pix_fmt", "bgra", "-s", size, "-framerate", plan.rate.Text(),
                               "-i", channel});
    graph += "[" + std::to_string(sent) + ":v]setsar=1[sent];";
    joined += "[sent]";
    ++parts;
    int tailInput = -1, tailFrames = 0;
    if (plan.tail != nullptr) {
        // The transition has already shown the first transitionFrames of the Out clip, so only the
        // rest follows: 100 frames with a transition of 25 leave 75. A clip shorter than the
        // transition leaves 0 and gets no picture part.
        tailFrames = std::max(0, plan.tail->FramesAt(plan.rate) - plan.transitionFrames);
        tailInput = inputs++;
        words.insert(words.end(), {"-i", tool.PathFor(plan.tail->path)});
    }
    if (tailFrames > 0) {
        graph += "[" + std::to_string(tailInput) + ":v]" + FitFilters(*plan.tail, plan.rate, plan.columns, plan.rows, plan.fit) +
                 ",trim=start_frame=" + std::to_string(plan.transitionFrames) + ",setpts=PTS-STARTPTS[tail];";
        joined += "[tail]";
        ++parts;
    }
    // Numbered afresh, so that the movie holds exactly one frame per frame time.
    graph += joined + "concat=n=" + std::to_string(parts) + ":v=1:a=0,setpts=N*" +
             std::to_string(plan.rate.denominator) + "/" + std::to_string(plan.rate.numerator) + "/TB";
    // setfield only marks the frames with their field order; it leaves the picture as it is.
    if (!plan.interlaced.empty()) graph += plan.interlaced == "top-first" ? ",setfield=tff" : ",setfield=bff";
    // A GIF's colours come from a palette made from the whole movie, hence the split: one copy
    // makes the palette, the other is drawn with it. An MP4 in yuv420p stores colour at half size
    // both ways, so odd sizes are rounded up to even.
    if (gif) graph += ",split[a][b];[a]palettegen[p];[b][p]paletteuse";
    else graph += ",pad=ceil(iw/2)*2:ceil(ih/2)*2,format=yuv420p";
    graph += "[v]";

    const bool sound = !gif && ((plan.head != nullptr && plan.head->audio) || (plan.tail != nullptr && plan.tail->audio));
    if (sound) {
        // The In side's sound runs to the end of the transition, the Out side's
        // from its start; they overlap, cross-faded, for the transition's length.
        const int inFrames = plan.headFrames + plan.transitionFrames;
        // With 50 head, 25 transition and 75 tail frames, the In sound lasts 75 frames and the Out
        // sound 100. Overlapped by 25 they make 150, the same as the picture.
        const int outFrames = plan.transitionFrames + tailFrames;
        graph += ";" + SideSound(plan.head, 0, inFrames, plan.rate, "in") +
                 SideSound(plan.tail, tailInput, outFrames, plan.rate, "out") +
                 "[in][out]acrossfade=d=" + Seconds(plan.transitionFrames, plan.rate) + ":c1=tri:c2=tri[a]";
    }
    words.insert(words.end(), {"-filter_complex", graph, "-map", "[v]"});
    if (sound) words.insert(words.end(), {"-map", "[a]", "-c:a", "aac", "-b:a", "192k"});
    words.insert(words.end(), {"-r", plan.rate.Text()});
    if (gif) {
        words.insert(words.end(), {"-loop", "0", "-f", "gif"});
    } else {
        words.insert(words.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"});
        // The encoder is told to code the frames as interlaced, with the same field order that
        // setfield marked above.
        if (!plan.interlaced.empty())
            words.insert(words.end(), {"-flags", "+ildct+ilme", "-x264-params",
                                       plan.interlaced == "top-first" ? "tff=1" : "bff=1"});
        // The format is named outright for both kinds, so it doesn't depend on how the temporary
        // file's name ends.
        words.insert(words.end(), {"-movflags", "+faststart", "-f", "mp4"});
    }
    words.push_back(tool.PathFor(temporary));
    return words;
}

}  // namespace

bool IsMovieName(const std::string& movie) { return EndsWith(movie, ".mp4") || EndsWith(movie, ".gif"); }

bool CheckMovie(const std::string& movie, std::int32_t columns, std::int32_t rows, std::string& error) {
    if (!IsMovieName(movie)) {
        error = "--movie " + movie + ": the name must end in .mp4 or .gif";
        return false;
    }
    if (!FindFfmpeg().found()) {
        error = FfmpegMissing("--movie");
        return false;
    }
    const std::filesystem::path folder = PathFromUtf8(movie).parent_path();
    // A folder that cannot be examined counts as not there. A bare file name has no parent folder
    // and skips the test.
    std::error_code ignored;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
        error = "--movie " + movie + ": there is no folder " + Utf8FromPath(folder);
        return false;
    }
    // Only a message, not a refusal: 101x75 frames become 102x76 in the encoder's pad filter. A
    // GIF keeps its odd size.
    if (EndsWith(movie, ".mp4") && (columns % 2 != 0 || rows % 2 != 0))
        Note("an MP4 takes even sizes: the " + std::to_string(columns) + "x" + std::to_string(rows) +
             " frames are padded to " + std::to_string(columns + columns % 2) + "x" + std::to_string(rows + rows % 2) +
             " with black");
    return true;
}

// The steps run in this order because each needs the one before: the channel's path is part of the
// encoder's arguments, and opening our end takes the started child. The first failure skips the
// rest, and its message stays in error.
bool MovieWriter::Open(const FfmpegTool& tool, const MoviePlan& plan, std::string& error) {
    path_ = plan.path;
    temporary_ = PartialFileName(plan.path);
    // Room for exactly one frame at four bytes a pixel. Write fills it anew each time, so each
    // frame must have the plan's columns and rows.
    bytes_.resize(static_cast<std::size_t>(plan.columns) * plan.rows * 4);
    const bool open =
        link_.Create(tool, FrameLink::Direction::ToChild, error) &&
        child_.Start(tool, tool.ffmpeg,
                     EncoderArguments(tool, plan, link_.Path(), temporary_, EndsWith(plan.path, ".gif")), error,
                     &link_) &&
        link_.Open(child_, "the frames of " + plan.path, error);
    if (!open) Abandon();
    running_ = open;
    return open;
}

bool MovieWriter::Write(const Frame& frame, std::string& error) {
    // The encoder takes the top row first; frames keep the bottom row first.
    const std::size_t rowBytes = static_cast<std::size_t>(frame.columns) * 4;
    // For 3 rows, output row 0 is stored row 2. The source offset counts pixels while the target
    // offset counts bytes.
    for (std::int32_t y = 0; y < frame.rows; ++y)
        std::memcpy(bytes_.data() + y * rowBytes, frame.pixels.data() + static_cast<std::size_t>(frame.rows - 1 - y) * frame.columns,
                    rowBytes);
    if (link_.Send(bytes_.data(), bytes_.size())) return true;
    // A failed send usually means that the encoder has ended, so its own message is fetched before
    // Abandon. If it reports no failure, a message is made here instead.
    link_.Close();
    if (child_.Finish(error)) error = "ffmpeg stopped taking the frames of " + path_;
    else error = "cannot make " + path_ + ": " + error;
    Abandon();
    return false;
}

// Closing the channel tells the encoder that there are no more frames; waiting before that would
// have it wait for input in turn. The file is moved into place only after the encoder has
// succeeded.
bool MovieWriter::Finish(std::string& error) {
    link_.Close();
    running_ = false;
    if (!child_.Finish(error)) {
        error = "cannot make " + path_ + ": " + error;
        Abandon();
        return false;
    }
    return MoveIntoPlace(temporary_, path_, error);
}

MovieWriter::~MovieWriter() {
    if (running_) Abandon();
}

// Also used after an Open that got only part of the way, so the file may not exist and a failed
// removal is ignored. The encoder is stopped first, since Windows can refuse to delete a file that
// a process still holds open.
void MovieWriter::Abandon() {
    running_ = false;
    child_.Stop();
    link_.Close();
    std::error_code ignored;
    std::filesystem::remove(PathFromUtf8(temporary_), ignored);
}
