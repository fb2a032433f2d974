// The preview host: drives a transition plug-in through its ENTRYPOINT the way
// the editor does, and writes what it renders as PNG files.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "help.h"
#include "key_list.h"
#include "luma_fade_settings.h"
#include "matte_settings.h"
#include "movable_block.h"
#include "output_file.h"
#include "output_folders.h"
#include "render_outputs.h"
#include "picture.h"
#include "plugin_names.h"
#include "progress.h"
#include "session.h"
#include "settings.h"
#include "sources.h"
#include "timeline.h"
#include "suggest.h"
#include "utf8_path.h"

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;  // as a shell reports a program ended by Ctrl-C

constexpr int kMaxFrames = 100000;

// ---------------------------------------------------------------- messages

std::unique_ptr<RenderProgress> progress;  // the bar of the render under way

int Fail(const std::string& message) {
    if (progress != nullptr) progress->Stop();  // the message goes on a line of its own
    std::fprintf(stderr, "preview: %s\n", message.c_str());
    return kExitError;
}

// ---------------------------------------------------------------- progress and Ctrl-C

std::atomic<bool> stopRequested{false};
int currentFrame = 0;
int frameCount = 0;

std::int32_t HOST_CALL ShowProgress(std::int32_t current, std::int32_t total) {
    // Nothing may unwind through the plug-in's frames: a bar that cannot be
    // drawn for want of memory is not drawn.
    try {
        if (progress != nullptr) progress->Within(current, total);
    } catch (const std::exception&) {
    }
    return 0;
}

std::int32_t HOST_CALL AskStop() { return stopRequested.load() ? 1 : 0; }

BOOL WINAPI OnConsoleBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    stopRequested = true;
    return TRUE;
}

// The 32-bit frame header that the host hands along with every frame.
BITMAPINFOHEADER FrameHeader(std::int32_t columns, std::int32_t rows) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = columns;
    header.biHeight = rows;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(columns) * rows * 4;
    return header;
}

// ---------------------------------------------------------------- output

// ---------------------------------------------------------------- commands

// What a setup offers: the key-frame parameters, read from the table the
// plug-in hands the editor, or the dialog's options.
void DescribeSetup(Session& session) {
    const PluginProfile& profile = *session.profile;
    switch (profile.settings) {
    case SettingsKind::Keyframes: {
        HGLOBAL settings = nullptr;
        std::vector<EditorParameter> table;
        std::string error;
        if (!RunSetup(session, Options{}, settings, error, &table)) {
            std::printf("setup: the key-frame editor (%s)\n", error.c_str());
            return;
        }
        std::printf("setup: the key-frame editor, --key NAME=TIME:VALUE,... for\n");
        for (std::size_t k = 0; k < table.size(); ++k) {
            const EditorParameter& p = table[k];
            const char* unit = k < kMaxProfileParameters ? profile.units[k] : nullptr;
            std::printf("  \"%s\": %s from %d to %d, by default %d at the start and %d at the end%s%s\n",
                        p.name.c_str(), p.floatValues ? "a number" : "a whole number", p.minimum, p.maximum,
                        p.startValue, p.endValue, unit ? "; " : "", unit ? unit : "");
        }
        break;
    }
    case SettingsKind::LumaFade: {
        const LumaFadeSettings defaults = kDefaultLumaFadeSettings;
        std::printf("setup: its own dialog, or --source in|out --direction black-to-white|white-to-black;\n"
                    "  by default --source %s --direction %s (the %s picture's %s pixels change first)\n",
                    defaults.lumaSource ? "in" : "out", defaults.fadeDirection ? "white-to-black" : "black-to-white",
                    defaults.lumaSource ? "In" : "Out", defaults.fadeDirection ? "bright" : "dark");
        break;
    }
    case SettingsKind::Matte: {
        MatteSettings defaults{};
        FillMatteDefaults(defaults, AnsiPathOf(session.path).c_str());
        std::printf("setup: its own dialog, or --edge feathered|hard --direction black-to-white|white-to-black"
                    " --control PICTURE;\n  by default --edge %s --direction %s --control %s\n",
                    defaults.feathered ? "feathered" : "hard", defaults.matteDirection ? "white-to-black" : "black-to-white",
                    defaults.controlImagePath);
        break;
    }
    case SettingsKind::None: std::printf("setup: none, it keeps no settings\n"); break;
    case SettingsKind::Unknown: std::printf("setup: unknown to the preview host\n"); return;
    }
    std::printf("runs: %s\n", profile.defaultsRun);
}

int Describe(Session& session, const Options& options) {
    std::printf("name: %s\ndescription: %s\nicon: %s\n", session.name.c_str(), session.description.c_str(),
                session.hasIcon ? "80x60" : "none");
    DescribeSetup(session);
    const std::string iconPath = options.Get("icon");
    if (iconPath.empty()) return 0;
    if (!session.hasIcon) return Fail(session.name + " has no icon to write to " + iconPath);
    // The icon is 24-bit BGR, bottom row first: the same row order as a frame.
    Frame icon(kIconWidth, kIconHeight);
    const std::uint8_t* bgr = session.icon.data();
    for (Pixel32& pixel : icon.pixels) {
        pixel = 0xFF000000u | bgr[2] << 16 | bgr[1] << 8 | bgr[0];
        bgr += 3;
    }
    std::string error;
    if (!SaveFramePng(iconPath, icon, error)) return Fail(error);
    std::printf("icon written to %s\n", iconPath.c_str());
    return 0;
}

int Setup(Session& session, const Options& options) {
    const std::string file = options.Get("settings");
    if (file.empty()) return Fail("--settings FILE is required: the settings are saved there");
    if (session.profile->settings == SettingsKind::None)
        return Fail(session.name + " keeps no settings: there is nothing to set up");
    HGLOBAL settings = nullptr;
    std::string error;
    if (!OptionsFitPlugin(session, options, error) || !SettingsForSetup(session, options, settings, error) ||
        !RunSetup(session, options, settings, error))
        return Fail(error);
    if (settings == nullptr) return Fail(session.name + " made no settings: nothing was saved");
    // A control image the media library cannot read is refused, as the dialog refuses it.
    const std::string problem = ControlImageProblem(session, settings, 1, 1);
    if (!problem.empty()) return Fail(problem + "; nothing is saved");
    const Bytes block = MovableBytes(settings);
    if (!WriteWholeFile(file, block.data(), block.size(), error)) return Fail(error);
    std::printf("settings of %s (%u bytes) saved to %s\n", session.name.c_str(), static_cast<unsigned>(block.size()),
                file.c_str());
    return 0;
}

// What a render needs, checked whole before anything is written.
struct RenderPlan {
    Source in, out;
    std::string outputDir;
    int sheetColumns = 5;
    Timeline timeline;
    std::int32_t columns = 0, rows = 0;
    std::uint32_t flags = 0;
    std::string movie, interlaced;
    bool showProgress = false;
};

// The interlace flags for --interlaced top-first or bottom-first.
bool InterlaceFlags(const Session& session, const std::string& order, std::int32_t rows, std::uint32_t& flags,
                    std::string& error) {
    flags = 0;
    if (order.empty()) return true;
    if (order != "top-first" && order != "bottom-first") {
        error = "--interlaced takes top-first or bottom-first, not \"" + order + "\"";
        return false;
    }
    // The top field holds the picture's top row. Frames are kept bottom row
    // first, so the top row is the last in memory and its parity decides
    // whether the top field is the even or the odd rows of the buffer.
    const bool topRowIsEven = (rows - 1) % 2 == 0;
    const bool evenFirst = (order == "top-first") == topRowIsEven;
    // The plug-ins read the field-order flag differently: set it so that the named field comes first.
    flags = TRF_INTERLACED | (evenFirst == session.profile->fieldOrderFlagMeansEvenFirst ? TRF_FIELD_ORDER : 0);
    if (!session.profile->fieldsAtSeparateTimes)
        Note(session.name + " draws both fields at one time: --interlaced changes nothing");
    return true;
}

bool PlanRender(const Session& session, const Options& options, RenderPlan& plan, std::string& error) {
    if (!OpenSource("in", "In", options, plan.in, error) || !OpenSource("out", "Out", options, plan.out, error))
        return false;
    plan.outputDir = options.Get("output");
    plan.movie = options.Get("movie");
    if (plan.outputDir.empty() && plan.movie.empty()) {
        error = "--output DIR or --movie FILE is required: the frames go to one or both";
        return false;
    }
    // A sequence sets the length when --frames is not given.
    int defaultFrames = 10;
    if (!options.Has("frames") && !options.Has("length") &&
        !FramesOfSequences(plan.in, plan.out, kMaxFrames, defaultFrames, options.Has("keep-going"), defaultFrames,
                           error))
        return false;
    if (!PlanTimeline(options, plan.in, plan.out, defaultFrames, kMaxFrames, !plan.movie.empty(), plan.timeline,
                      error) ||
        !ParseCount(options, "sheet-columns", 5, 1, 100, plan.sheetColumns, error))
        return false;
    frameCount = plan.timeline.frames;
    for (const Source* source : {&plan.in, &plan.out}) {
        const int length = source->sequence ? SequenceLength(*source, frameCount) : frameCount;
        if (length < frameCount) {
            error = "the " + source->what + " sequence has no picture " + source->PathOf(length) + " for frame " +
                    std::to_string(length + 1) + " of " + std::to_string(frameCount);
            return false;
        }
    }

    const std::string bar = options.Get("progress", "auto");
    if (bar != "auto" && bar != "always" && bar != "never") {
        error = "--progress takes auto, always or never, not \"" + bar + "\"";
        return false;
    }
    // auto: on a terminal, not in a file or a pipe.
    plan.showProgress = bar == "always" || (bar == "auto" && _isatty(_fileno(stderr)) != 0);

    if (!ParseFit(options.Get("fit", "scale"), plan.in.fit, error)) return false;
    plan.out.fit = plan.in.fit;
    if (options.Has("size") ? !ParseSize(options.Get("size"), plan.columns, plan.rows, error)
                            : !SourceSize(plan.in, plan.columns, plan.rows, error))
        return false;
    if (plan.columns < 1 || plan.rows < 1) {
        error = plan.in.PathOf(0) + " has no pixels";
        return false;
    }
    if (!TooManyPixels(plan.columns, plan.rows).empty()) {
        error = plan.in.PathOf(0) + " is " + TooManyPixels(plan.columns, plan.rows) + "; give a smaller --size";
        return false;
    }
    plan.interlaced = options.Has("interlaced") ? options.Get("interlaced") : FieldOrderOfClips(plan.in, plan.out);
    std::string inNote, outNote;
    if (!CheckSource(plan.in, frameCount, plan.columns, plan.rows, inNote, error) ||
        !CheckSource(plan.out, frameCount, plan.columns, plan.rows, outNote, error) ||
        !InterlaceFlags(session, plan.interlaced, plan.rows, plan.flags, error))
        return false;
    for (const std::string& note : {inNote, outNote})
        if (!note.empty()) Note(note);
    if (!options.Has("interlaced") && !plan.interlaced.empty())
        Note("the clip is interlaced, " + plan.interlaced + ": the frames are rendered field by field");

    return plan.movie.empty() || CheckMovie(plan.movie, plan.columns, plan.rows, error);
}

// Every file the render reads, which it must never write over.
std::vector<std::string> InputsOf(const RenderPlan& plan, const Options& options) {
    std::vector<std::string> inputs = {options.Get("settings"), options.Get("control")};
    for (const Source* source : {&plan.in, &plan.out})
        for (int frame = 0; frame < (source->sequence ? frameCount : 1); ++frame) inputs.push_back(source->PathOf(frame));
    return inputs;
}

// The movie of a render: a join of the clips around the transition when a side is one.
MoviePlan MoviePlanOf(const RenderPlan& plan) {
    MoviePlan movie;
    movie.path = plan.movie;
    movie.columns = plan.columns;
    movie.rows = plan.rows;
    movie.rate = plan.timeline.rate;
    movie.head = plan.in.clip ? &plan.in.info : nullptr;
    movie.headFrames = plan.timeline.start;
    movie.tail = plan.out.clip ? &plan.out.info : nullptr;
    movie.transitionFrames = frameCount;
    movie.interlaced = plan.interlaced;
    movie.fit = plan.in.fit;
    return movie;
}

// The clips' frames that the render reads, decoded once before anything in the
// output folder changes. A movie alone needs no such pass: it is put in place
// only when whole.
bool CheckClips(const RenderPlan& plan, std::string& error) {
    for (const Source* source : {&plan.in, &plan.out})
        if (source->clip && !plan.outputDir.empty() &&
            !CheckClipFrames(FindFfmpeg(), source->info, plan.timeline.rate, plan.columns, plan.rows, source->fit,
                             source->first, frameCount, error))
            return false;
    return true;
}

bool StartSources(RenderPlan& plan, std::string& error) {
    for (Source* source : {&plan.in, &plan.out})
        if (source->clip && !StartClip(*source, plan.timeline.rate, plan.columns, plan.rows, frameCount, error))
            return false;
    return true;
}

int Render(Session& session, const Options& options) {
    std::string error;
    RenderPlan plan;
    HGLOBAL settings = nullptr;
    if (!PlanRender(session, options, plan, error) ||
        !SettingsForRender(session, options, plan.columns, plan.rows, settings, error))
        return Fail(error);

    // Nothing on disk changes before every input is read and every name to write is cleared.
    if (!CheckClips(plan, error)) return Fail(error);
    OutputFolders folders(InputsOf(plan, options));
    const std::filesystem::path movie = PathFromUtf8(plan.movie);
    if ((!plan.outputDir.empty() && !folders.Claim(plan.outputDir, OutputNames(frameCount), error, IsOutputName)) ||
        (!plan.movie.empty() &&
         !folders.Claim(Utf8FromPath(movie.parent_path()), {Utf8FromPath(movie.filename())}, error)) ||
        !folders.Take(error))
        return Fail(error);

    session.callbacks->Set(kProgressIndicateName, CallbackAddress(&ShowProgress));
    session.callbacks->Set(kTestAbortName, CallbackAddress(&AskStop));
    SetConsoleCtrlHandler(OnConsoleBreak, TRUE);

    const BITMAPINFOHEADER header = FrameHeader(plan.columns, plan.rows);
    RenderOutputs outputs;
    if (!StartSources(plan, error) ||
        !outputs.Open(plan.outputDir, frameCount, plan.sheetColumns, MoviePlanOf(plan), error))
        return Fail(error);
    // The last frame is the end of the transition, so N frames span positions 0 to N - 1 of N - 1.
    const std::int32_t duration = frameCount > 1 ? frameCount - 1 : 1;
    progress = std::make_unique<RenderProgress>(frameCount, stderr, plan.showProgress);
    for (currentFrame = 0; currentFrame < frameCount && !stopRequested; ++currentFrame) {
        Frame result, outFrame;
        if (!LoadSourceFrame(plan.in, currentFrame, plan.columns, plan.rows, result, error) ||
            !LoadSourceFrame(plan.out, currentFrame, plan.columns, plan.rows, outFrame, error))
            return Fail(error);
        TransitionRecord record = MakeCallRecord(session.hostDir.c_str());
        record.call.settings = settings;
        record.call.inImage = result.pixels.data();
        record.call.outImage = outFrame.pixels.data();
        record.call.rows = plan.rows;
        record.call.columns = plan.columns;
        record.call.position = currentFrame;
        record.call.duration = duration;
        record.call.flags = plan.flags;
        record.call.frameFormat = &header;
        const std::int32_t code = session.plugin->Call(TR_RENDER, &record);
        settings = static_cast<HGLOBAL>(record.call.settings);
        if (code != 0)
            return Fail(session.name + " answered the render of frame " + std::to_string(currentFrame) +
                        " with the error code " + std::to_string(code));
        if (stopRequested) break;  // a stopped frame is only partly drawn: keep the finished ones
        if (!outputs.Add(result, currentFrame,
                         FrameTimeLabel(*session.profile, currentFrame, duration, plan.flags & TRF_INTERLACED), error))
            return Fail(error);
        progress->FrameDone();
    }
    if (stopRequested) {
        progress->Stop();
        outputs.Abandon();
        Note("stopped: " + Counted(currentFrame, "whole frame") + " of " + std::to_string(frameCount) +
             (plan.outputDir.empty() ? " were rendered" : " are in " + plan.outputDir) + "; no contact sheet" +
             (plan.movie.empty() ? "" : " and no movie"));
        return kExitStopped;
    }
    progress->Finish();
    return outputs.Finish(session.name, error) ? 0 : Fail(error);
}

// Every plug-in beside the preview host, by the name it is called by here and
// the name it gives itself.
int ListPlugins() {
    const std::string folder = ProgramDirectory();
    const std::vector<std::string> files = PluginFilesIn(folder);
    if (files.empty()) std::printf("no plug-ins beside the preview host in %s\n", folder.c_str());
    for (const std::string& file : files) {
        const std::string name = file.substr(0, file.size() - 4);
        Session session;
        std::string error;
        if (OpenPlugin(folder + file, session, error))
            std::printf("%-12s %s: %s\n", name.c_str(), session.name.c_str(), session.description.c_str());
        else
            std::printf("%-12s (%s)\n", name.c_str(), error.c_str());
    }
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(UsageOf("").c_str(), stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (IsHelpWord(command) || command == "help") {
        std::fputs(UsageOf(argc > 2 ? argv[2] : "").c_str(), stdout);
        return 0;
    }
    const std::vector<std::string> commands = CommandNames();
    if (std::find(commands.begin(), commands.end(), command) == commands.end()) {
        std::fprintf(stderr, "preview: unknown command \"%s\"%s\n%s", command.c_str(),
                     DidYouMean(command, commands).c_str(), UsageOf("").c_str());
        return kExitUsage;
    }
    for (int i = 2; i < argc; ++i)
        if (IsHelpWord(argv[i])) {
            std::fputs(UsageOf(command).c_str(), stdout);
            return 0;
        }
    if (command == "list" || (command == "describe" && argc == 2)) {
        if (argc > 2) {
            std::fprintf(stderr, "preview: list takes no arguments\n%s", UsageOf(command).c_str());
            return kExitUsage;
        }
        return ListPlugins();
    }
    if (argc < 3) {
        std::fprintf(stderr, "preview: %s needs a plug-in\n%s", command.c_str(), UsageOf(command).c_str());
        return kExitUsage;
    }
    std::vector<std::string> allowed;
    if (command == "describe") allowed = {"icon"};
    else if (command == "setup") allowed = {"settings", "key", "source", "direction", "edge", "control"};
    else
        allowed = {"in", "out", "output", "frames", "interlaced", "settings", "key", "source", "direction", "edge",
                   "control", "size", "fit", "sheet-columns", "movie", "fps", "progress", "keep-going", "length",
                   "start"};
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, 3, allowed, options, error)) {
        Note(error);
        return kExitUsage;
    }
    // Key lists are checked as text before the plug-in is loaded.
    for (const std::string& text : options.All("key")) {
        KeyList list;
        if (!ParseKeyList(text, list, error)) return Fail(error);
    }
    std::string pluginFile;
    if (!FindPluginFile(argv[2], ProgramDirectory(), pluginFile, error)) return Fail(error);
    Session session;
    if (!OpenPlugin(pluginFile, session, error)) return Fail(error);
    if (command == "describe") return Describe(session, options);
    if (command == "setup") return Setup(session, options);
    return Render(session, options);
}

}  // namespace

int main() {
    // A damaged library must fail to load with a message, not with a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Under Wine the terminal is a Unix one, whose lines end in "\n" alone.
    if (UnderWine()) {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
    // Paths and messages are UTF-8 throughout, whatever the ANSI code page.
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments = Utf8Arguments();
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    try {
        return Run(static_cast<int>(pointers.size()), pointers.data());
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {  // a size beyond what a container can hold
    }
    // The buffers are released by now; the message needs no memory of its own.
    std::fputs("preview: out of memory: try a smaller --size or fewer --frames\n", stderr);
    return kExitError;
}
