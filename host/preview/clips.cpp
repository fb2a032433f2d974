#include "clips.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

std::int64_t CommonDivisor(std::int64_t a, std::int64_t b) {
    while (b != 0) {
        const std::int64_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

Rate Reduced(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t divisor = std::max<std::int64_t>(1, CommonDivisor(numerator, denominator));
    return {numerator / divisor, denominator / divisor};
}

// "N/D", "N" or "N.F" as a fraction; false when it is none.
bool ReadFraction(const std::string& text, Rate& value) {
    if (text.empty()) return false;
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        char* end = nullptr;
        const long long numerator = std::strtoll(text.c_str(), &end, 10);
        if (end != text.c_str() + slash) return false;
        const long long denominator = std::strtoll(text.c_str() + slash + 1, &end, 10);
        if (*end != '\0' || slash == 0 || slash + 1 == text.size() || numerator <= 0 || denominator <= 0)
            return false;
        value = Reduced(numerator, denominator);
        return true;
    }
    std::int64_t numerator = 0, denominator = 1;
    bool point = false, digits = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)) || numerator > 100000000) return false;
        numerator = numerator * 10 + (c - '0');
        if (point) denominator *= 10;
        digits = true;
    }
    if (!digits || numerator <= 0) return false;
    value = Reduced(numerator, denominator);
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The "key=value|key=value" fields of one line of ffprobe's compact output.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find('|', start);
        if (end == std::string::npos) end = line.size();
        const std::string field = line.substr(start, end - start);
        const std::size_t equals = field.find('=');
        if (equals != std::string::npos) fields[field.substr(0, equals)] = field.substr(equals + 1);
        start = end + 1;
    }
    return fields;
}

}  // namespace

std::string Rate::Text() const {
    return denominator == 1 ? std::to_string(numerator) : std::to_string(numerator) + "/" + std::to_string(denominator);
}

bool ParseRate(const std::string& text, Rate& rate, std::string& error) {
    // The rates of 1001 divisions, as they are usually written.
    static const std::map<std::string, Rate> kNtsc = {
        {"23.976", {24000, 1001}}, {"23.98", {24000, 1001}}, {"29.97", {30000, 1001}}, {"59.94", {60000, 1001}}};
    const auto ntsc = kNtsc.find(text);
    Rate parsed;
    if (ntsc != kNtsc.end()) parsed = ntsc->second;
    else if (!ReadFraction(text, parsed) || parsed.Value() < 0.1 || parsed.Value() > 1000) {
        error = "--fps takes frames per second from 0.1 to 1000, such as 25, 29.97 or 30000/1001, not \"" + text + "\"";
        return false;
    }
    rate = parsed;
    return true;
}

bool ParseFrameSpan(const std::string& option, const std::string& text, const Rate& rate, int& frames,
                    std::string& error) {
    const bool seconds = !text.empty() && (text.back() == 's' || text.back() == 'S');
    Rate value;
    const bool read = seconds ? ReadFraction(text.substr(0, text.size() - 1), value) || text == "0s"
                              : ReadFraction(text, value) || text == "0";
    const double count = seconds ? value.Value() * rate.Value() : value.Value();
    if (!read || (!seconds && value.denominator != 1) || count > 1e6) {
        error = "--" + option + " takes a number of frames (48) or of seconds (2s, 1.5s), not \"" + text + "\"";
        return false;
    }
    frames = text == "0" || text == "0s" ? 0 : static_cast<int>(std::lround(count));
    return true;
}

bool IsClipName(const std::string& path) {
    static const char* const kClipExtensions[] = {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".avi", ".mpg", ".mpeg",
                                                  ".ts",  ".mts", ".m2ts", ".wmv", ".flv", ".ogv", ".3gp", ".dv"};
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = Lower(path.substr(dot));
    return std::any_of(std::begin(kClipExtensions), std::end(kClipExtensions),
                       [&](const char* known) { return extension == known; });
}

int ClipInfo::FramesAt(const Rate& other) const {
    if (other == rate) return frames;
    return static_cast<int>(std::lround(static_cast<double>(frames) / rate.Value() * other.Value()));
}

namespace {

// The output of an ffprobe of the clip, its lines without carriage returns.
bool Probe(const FfmpegTool& tool, const std::string& path, std::vector<std::string> arguments, std::string& output,
           std::string& error) {
    arguments.insert(arguments.begin(), {"-v", "error"});
    arguments.insert(arguments.end(), {"-of", "compact=p=0", tool.PathFor(path)});
    ChildRun probe;
    if (!probe.Start(tool, tool.ffprobe, arguments, error)) return false;
    if (!probe.Finish(error)) {
        error = "cannot read the clip " + path + ": " + error;
        return false;
    }
    output = probe.Output();
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    return true;
}

// Seconds written "H:MM:SS.fraction"; 0 when it is none.
double ClockSeconds(const std::string& text) {
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%lf", &hours, &minutes, &seconds) != 3) return 0;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

}  // namespace

bool ProbeClip(const FfmpegTool& tool, const std::string& path, ClipInfo& info, std::string& error) {
    if (tool.ffprobe.empty()) {
        error = FfmpegMissing("the clip " + path);
        return false;
    }
    std::string output;
    if (!Probe(tool, path,
               {"-show_entries",
                "stream=codec_type,width,height,avg_frame_rate,r_frame_rate,nb_frames,duration,field_order,"
                "start_time:stream_tags=DURATION:format=start_time,format_name,duration"},
               output, error))
        return false;
    info = ClipInfo{};
    info.path = path;
    bool video = false, matroska = false;
    double fileStart = 0, videoStart = 0, videoEnd = 0, fileSeconds = 0;
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        auto fields = Fields(output.substr(start, end - start));
        start = end + 1;
        if (fields.count("format_name") != 0) {
            fileStart = std::atof(fields["start_time"].c_str());
            fileSeconds = std::atof(fields["duration"].c_str());
            // The MP4 family indexes every frame: a seek finds the key frame before any time.
            info.exactSeek = fields["format_name"].rfind("mov,mp4,", 0) == 0;
            matroska = fields["format_name"].rfind("matroska", 0) == 0;
        }
        if (fields["codec_type"] == "audio") info.audio = true;
        if (fields["codec_type"] != "video" || video) continue;
        videoStart = std::atof(fields["start_time"].c_str());
        video = true;
        info.columns = std::atoi(fields["width"].c_str());
        info.rows = std::atoi(fields["height"].c_str());
        if (!ReadFraction(fields["avg_frame_rate"], info.rate)) ReadFraction(fields["r_frame_rate"], info.rate);
        info.seconds = std::atof(fields["duration"].c_str());
        info.frames = std::atoi(fields["nb_frames"].c_str());
        videoEnd = ClockSeconds(fields["tag:DURATION"]);
        info.fieldOrder = fields["field_order"];
    }
    info.videoStart = std::max(0.0, videoStart - fileStart);
    // Matroska gives neither a stream's frames nor its length, only where it
    // ends (a stream's DURATION tag; the file's duration, where its last
    // stream ends), both from time 0. Elsewhere the file's duration runs from
    // its start.
    if (info.seconds <= 0 && matroska) info.seconds = (videoEnd > 0 ? videoEnd : fileSeconds) - videoStart;
    else if (info.seconds <= 0) info.seconds = fileSeconds - info.videoStart;
    if (info.frames <= 0 && info.rate.numerator > 0)
        info.frames = static_cast<int>(std::lround(info.seconds * info.rate.Value()));
    // A file written as a stream holds no length at all: its frames are counted.
    if (video && info.frames <= 0) {
        if (!Probe(tool, path, {"-count_packets", "-select_streams", "v:0", "-show_entries", "stream=nb_read_packets"},
                   output, error))
            return false;
        info.frames = std::atoi(Fields(output.substr(0, output.find('\n')))["nb_read_packets"].c_str());
        if (info.frames > 0 && info.rate.numerator > 0) info.seconds = info.frames / info.rate.Value();
    }
    if (!video || info.columns < 1 || info.rows < 1 || info.rate.numerator <= 0 || info.frames < 1) {
        error = "cannot read the clip " + path + ": " + (video ? "its size, rate or length is unknown" : "it has no video");
        return false;
    }
    return true;
}

std::string FitFilters(const ClipInfo& clip, const Rate& rate, std::int32_t columns, std::int32_t rows, FitMode fit) {
    std::string filters;
    if (clip.rate != rate) filters += "fps=" + rate.Text() + ",";
    const std::string size = std::to_string(columns) + ":" + std::to_string(rows);
    if (clip.columns != columns || clip.rows != rows) {
        if (fit == FitMode::Letterbox)
            filters += "scale=" + size + ":force_original_aspect_ratio=decrease,pad=" + size +
                       ":(ow-iw)/2:(oh-ih)/2:black,";
        else if (fit == FitMode::Crop)
            filters += "scale=" + size + ":force_original_aspect_ratio=increase,crop=" + size + ",";
        else
            filters += "scale=" + size + ",";
    }
    return filters + "setsar=1";
}

namespace {

// The ffmpeg arguments that decode frames first to first + count - 1 of a
// clip. At the clip's own rate they are numbered from its first frame, so
// the decoder starts by seeking to half a frame before the first one wanted
// (seeking decodes from the key frame before it and drops the frames before
// that time): the same frames as decoding from the start, without decoding
// all of the clip before them. That takes a file that indexes its frames
// (a seek in a transport stream lands near the time, not on a key frame);
// and at another rate the fps filter's frames are timed from the first frame
// it is given. Those clips are decoded from their start. The frames are timed afresh from the first one kept: raw frames
// are written one per frame time from time 0, and a first frame later than
// that would be written again until its time came.
std::vector<std::string> ReadArguments(const FfmpegTool& tool, const ClipInfo& clip, const Rate& rate,
                                       std::int32_t columns, std::int32_t rows, FitMode fit, int first, int count) {
    std::vector<std::string> words = {"-nostdin", "-v", "error"};
    int skipped = first;
    if (first > 0 && clip.exactSeek && clip.rate == rate) {
        char seek[32];
        std::snprintf(seek, sizeof seek, "%.6f", clip.videoStart + (first - 0.5) / rate.Value());
        words.insert(words.end(), {"-ss", seek});
        skipped = 0;
    }
    words.insert(words.end(), {"-i", tool.PathFor(clip.path), "-map", "0:v:0", "-vf",
                               FitFilters(clip, rate, columns, rows, fit) + ",trim=start_frame=" +
                                   std::to_string(skipped) + ":end_frame=" + std::to_string(skipped + count) +
                                   ",setpts=PTS-STARTPTS"});
    return words;
}

}  // namespace

bool CheckClipFrames(const FfmpegTool& tool, const ClipInfo& clip, const Rate& rate, std::int32_t columns,
                     std::int32_t rows, FitMode fit, int first, int count, std::string& error) {
    ChildRun check;
    std::vector<std::string> arguments = ReadArguments(tool, clip, rate, columns, rows, fit, first, count);
    arguments.insert(arguments.begin() + 1, "-xerror");
    arguments.insert(arguments.end(), {"-f", "framemd5", "-"});
    if (!check.Start(tool, tool.ffmpeg, arguments, error) ||
        !check.Finish(error)) {
        error = "cannot decode " + clip.path + ": " + error;
        return false;
    }
    // One line for each frame that came out, after the format's comment lines.
    const std::string output = check.Output();
    int frames = 0;
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        if (end > start && output[start] != '#') ++frames;
        start = end + 1;
    }
    if (frames >= count) return true;
    error = clip.path + " ended early: it has fewer frames than it said";
    return false;
}

bool ClipReader::Open(const FfmpegTool& tool, const ClipInfo& clip, const Rate& rate, std::int32_t columns,
                      std::int32_t rows, FitMode fit, int first, int count, std::string& error) {
    path_ = clip.path;
    columns_ = columns;
    rows_ = rows;
    bytes_.resize(static_cast<std::size_t>(columns) * rows * 4);
    if (!link_.Create(tool, FrameLink::Direction::FromChild, error)) return false;
    std::vector<std::string> arguments = ReadArguments(tool, clip, rate, columns, rows, fit, first, count);
    arguments.insert(arguments.end(), {"-f", "rawvideo", "-pix_fmt", "bgra", "-y", link_.Path()});
    return child_.Start(tool, tool.ffmpeg, arguments, error, &link_) &&
           link_.Open(child_, "the frames of " + clip.path, error);
}

bool ClipReader::Next(Frame& frame, std::string& error) {
    bool ended = false;
    if (!link_.Receive(bytes_.data(), bytes_.size(), ended)) {
        link_.Close();
        if (child_.Finish(error)) error = path_ + " ended early: it has fewer frames than it said";
        else error = "cannot decode " + path_ + ": " + error;
        return false;
    }
    // ffmpeg sends the top row first; frames keep the bottom row first.
    frame = Frame(columns_, rows_);
    const std::size_t rowBytes = static_cast<std::size_t>(columns_) * 4;
    for (std::int32_t y = 0; y < rows_; ++y)
        std::memcpy(frame.pixels.data() + static_cast<std::size_t>(rows_ - 1 - y) * columns_,
                    bytes_.data() + y * rowBytes, rowBytes);
    return true;
}
