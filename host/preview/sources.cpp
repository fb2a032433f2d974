/*
 * Opens, measures, checks and reads the pictures of one side of a render, be it a still, a
 * numbered sequence or a clip. OpenSource settles which of these a name means and stores it in the
 * Source that the other functions read. Sequences can then set the frame count, and CheckSource
 * goes through the input before output begins. LoadSourceFrame delivers the pictures one by one;
 * for a clip, StartClip must have run before it.
 */
#include "sources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "utf8_path.h"

namespace {

// Exactly one %d or %0Nd conversion, and %% for a literal percent sign.
bool IsSequencePattern(const std::string& text, bool& sequence, std::string& error) {
    // PathOf hands the pattern to snprintf with a single int, so anything but one plain %d
    // conversion has to be refused here.
    int conversions = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        // For "in_%03d.png", i is 3 at the percent sign, j passes the 0 and the 3 and stops at the
        // d, at 6. The bound of 4 allows two digits after a leading 0, or three without one, so
        // "%0123d" is refused.
        std::size_t j = i + 1;
        if (j < text.size() && text[j] == '0') ++j;
        while (j < text.size() && j - i < 4 && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j >= text.size() || text[j] != 'd') {
            error = "\"" + text + "\": a numbered sequence takes one %d or %0Nd, such as in_%03d.png";
            return false;
        }
        ++conversions;
        i = j;
    }
    if (conversions > 1) {
        error = "\"" + text + "\": a numbered sequence takes one %d, not " + std::to_string(conversions);
        return false;
    }
    // No conversion at all is fine too: the text is then a plain name, perhaps with %% in it.
    sequence = conversions == 1;
    return true;
}

// "%%" as the one percent sign it stands for.
std::string Unescaped(const std::string& text) {
    // "50%%.png" becomes "50%.png": the first sign is kept and the second skipped.
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        plain += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return plain;
}

// A folder of that name does not count as a file.
bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool OpenSource(const char* option, const char* what, const Options& options, Source& source, std::string& error) {
    source.what = what;
    source.pattern = options.Get(option);
    if (source.pattern.empty()) {
        error = std::string("--") + option + " PICTURE is required";
        return false;
    }
    // Clips are recognised by name before any file test, so a clip never reaches the pattern rules
    // and its percent signs need no doubling.
    if (IsClipName(source.pattern)) {
        const FfmpegTool& tool = FindFfmpeg();
        if (!tool.found()) {
            error = FfmpegMissing(std::string("--") + option + " " + source.pattern);
            return false;
        }
        source.clip = true;
        return ProbeClip(tool, source.pattern, source.info, error);
    }
    // A name with a percent sign that is no numbered sequence is a plain name.
    if (FileExists(source.pattern)) return true;
    if (!IsSequencePattern(source.pattern, source.sequence, error)) return false;
    if (source.sequence) {
        source.first = 0;
        // PathOf adds first to the frame number, so the same call names in_000.png before this
        // line takes effect and in_001.png after it.
        if (!FileExists(source.PathOf(0))) source.first = 1;
        if (!FileExists(source.PathOf(0))) {
            // Set back so that the message names picture 0.
            source.first = 0;
            error = "the " + source.what + " sequence " + source.pattern + " has no picture numbered 0 or 1 (" +
                    source.PathOf(0) + ")";
            return false;
        }
    } else {
        // PathOf returns the pattern of a plain name unchanged, so %% has to be resolved here.
        source.pattern = Unescaped(source.pattern);
    }
    return true;
}

// A sequence is measured by its first picture alone; CheckSource compares the others with the
// frame size later.
bool SourceSize(const Source& source, std::int32_t& columns, std::int32_t& rows, std::string& error) {
    if (!source.clip) return ProbePicture(source.PathOf(0), columns, rows, error);
    columns = source.info.columns;
    rows = source.info.rows;
    return true;
}

bool StartClip(Source& source, const Rate& rate, std::int32_t columns, std::int32_t rows, int count,
               std::string& error) {
    source.reader = std::make_unique<ClipReader>();
    return source.reader->Open(FindFfmpeg(), source.info, rate, columns, rows, source.fit, source.first, count,
                               error);
}

int SequenceLength(const Source& source, int limit) {
    int length = 0;
    while (length < limit && FileExists(source.PathOf(length))) ++length;
    return length;
}

namespace {

// The highest number of the sequence's pattern among the files of its folder,
// or -1: "in_%03d.png" finds in_007.png after a gap at in_006.png.
int HighestNumberInFolder(const Source& source) {
    const std::size_t slash = source.pattern.find_last_of("\\/:");
    // The separator stays on the folder, so "C:in_%03d.png" is searched in "C:"; a name without
    // one is searched in the current folder.
    const std::string folder = slash == std::string::npos ? "." : source.pattern.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? source.pattern : source.pattern.substr(slash + 1);
    // The leaf's text before and after its one conversion, with %% as %.
    std::string before, after;
    bool converted = false;
    for (std::size_t i = 0; i < leaf.size(); ++i) {
        std::string& text = converted ? after : before;
        if (leaf[i] != '%') {
            text += leaf[i];
        } else if (i + 1 < leaf.size() && leaf[i + 1] == '%') {
            text += '%';
            ++i;
        } else {
            // Jumps to the d that ends the conversion, so "in_%03d.png" splits into "in_" and
            // ".png".
            i = leaf.find('d', i);
            if (i == std::string::npos) return -1;
            converted = true;
        }
    }
    int highest = -1;
    std::error_code ignored;
    // A folder that cannot be opened gives an empty loop, and the result stays -1.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        // The name must be longer than both parts together, which leaves at least one character
        // for the number and keeps the two parts from overlapping.
        if (name.size() <= before.size() + after.size() || name.compare(0, before.size(), before) != 0 ||
            name.compare(name.size() - after.size(), after.size(), after) != 0)
            continue;
        const std::string digits = name.substr(before.size(), name.size() - before.size() - after.size());
        // Nine digits reach at most 999,999,999, which fits an int, so stoi cannot overflow.
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        highest = std::max(highest, std::stoi(digits));
    }
    return highest;
}

}  // namespace

bool FramesOfSequences(const Source& in, const Source& out, int limit, int fallback, bool keepGoing, int& frames,
                       std::string& error) {
    frames = fallback;
    std::string problem;
    // limit + 1 stands for "no sequence seen yet", since a counted length cannot exceed limit.
    int shortest = limit + 1;
    for (const Source* source : {&in, &out}) {
        if (!source->sequence) continue;
        const int length = SequenceLength(*source, limit);
        const int highest = HighestNumberInFolder(*source);
        // With first 1 and length 5 the run ends at picture 5, so a highest number of 7 reveals a
        // gap. A count that stopped at limit is no gap, hence the last test.
        if (problem.empty() && highest > source->first + length - 1 && length < limit)
            problem = "the " + source->what + " sequence " + source->pattern + " stops at " +
                      source->PathOf(length - 1) + ", but picture " + std::to_string(highest) + " follows: " +
                      source->PathOf(length) + " is missing";
        if (problem.empty() && shortest <= limit && length != shortest)
            problem = "the In sequence has " + std::to_string(shortest) + " pictures and the Out sequence " +
                      std::to_string(length) + ": the longer would be cut short";
        // In is visited first, so on the second pass shortest holds the In length that the message
        // above quotes. Lengths are capped at limit, so two sequences that both reach it count as
        // equal.
        shortest = std::min(shortest, length);
    }
    if (shortest <= limit) frames = shortest;
    if (problem.empty()) return true;
    problem += "; give --frames N, or --keep-going to render the " + std::to_string(frames) +
               (frames == 1 ? " frame" : " frames") + " that have pictures";
    // frames is already set to the shortest length, so going on needs only the note.
    if (keepGoing) {
        Note(problem);
        return true;
    }
    error = problem;
    return false;
}

bool CheckSource(const Source& source, int frames, std::int32_t columns, std::int32_t rows, std::string& note,
                 std::string& error) {
    note.clear();
    // A clip is judged by its probed size alone; none of its frames is decoded here.
    if (source.clip) {
        if (source.info.columns == columns && source.info.rows == rows) return true;
        const std::string sizes = source.pattern + " is " + std::to_string(source.info.columns) + "x" +
                                  std::to_string(source.info.rows) + ", the frames " + std::to_string(columns) + "x" +
                                  std::to_string(rows);
        if (source.fit == FitMode::Refuse) {
            error = sizes + ": give clips of one size, or --fit scale, letterbox or crop to fit them";
            return false;
        }
        note = sizes + ": " + FitVerb(source.fit) + " the " + source.what + " clip to the frame size";
        return true;
    }
    // A still serves all frames and is checked once; a sequence is checked picture by picture.
    for (int k = 0; k < (source.sequence ? frames : 1); ++k) {
        const std::string path = source.PathOf(k);
        std::int32_t c = 0, r = 0;
        // The size is read before the picture is decoded, so an oversized one is refused without
        // loading its pixels.
        if (!ProbePicture(path, c, r, error)) return false;
        if (c < 1 || r < 1) {
            error = path + " has no pixels: it is " + std::to_string(c) + "x" + std::to_string(r);
            return false;
        }
        if (!TooManyPixels(c, r).empty()) {
            error = path + " is " + TooManyPixels(c, r);
            return false;
        }
        // Decoded whole, so that a damaged picture stops the render before it writes anything.
        Frame picture;
        if (!LoadFrame(path, picture, error)) return false;
        if (c == columns && r == rows) continue;
        const std::string sizes = path + " is " + std::to_string(c) + "x" + std::to_string(r) + ", the frames " +
                                  std::to_string(columns) + "x" + std::to_string(rows);
        if (source.fit == FitMode::Refuse) {
            error = sizes + ": give pictures of one size, or --fit scale, letterbox or crop to fit them";
            return false;
        }
        // Only the first picture of another size is described, but the loop goes on to check the
        // rest.
        if (note.empty())
            note = sizes + ": " + FitVerb(source.fit) + " the " + source.what +
                   (source.sequence ? " pictures" : " picture") + " to the frame size";
    }
    return true;
}

// For a clip, frame is not used: each call gives the next picture, so frames must be asked for in
// order and once each.
bool LoadSourceFrame(Source& source, int frame, std::int32_t columns, std::int32_t rows, Frame& picture,
                     std::string& error) {
    if (source.clip) return source.reader->Next(picture, error);
    // A still is loaded on the first call and copied from then on. The copy has the size of that
    // first call, so columns and rows must stay the same throughout a render.
    if (!source.sequence && !source.still.pixels.empty()) {
        picture = source.still;
        return true;
    }
    if (!LoadFrame(source.PathOf(frame), picture, error)) return false;
    if (picture.pixels.empty()) {
        error = source.PathOf(frame) + " has no pixels";
        return false;
    }
    if (picture.columns != columns || picture.rows != rows) picture = FitFrame(picture, columns, rows, source.fit);
    // Stored after fitting, so later frames skip both the decoding and the scaling.
    if (!source.sequence) source.still = picture;
    return true;
}
