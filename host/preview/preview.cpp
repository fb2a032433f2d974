// The preview host: drives a transition plug-in through its ENTRYPOINT the way
// the editor does, and writes what it renders as PNG files.

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "key_list.h"
#include "keyframe_editor.h"
#include "movie.h"
#include "output_file.h"
#include "picture.h"
#include "plugin_host.h"
#include "plugin_profiles.h"
#include "settings.h"

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;  // as a shell reports a program ended by Ctrl-C

constexpr char kUsage[] =
    "usage: preview describe PLUGIN.tra [--icon FILE.png]\n"
    "       preview setup PLUGIN.tra --settings FILE [--key NAME=TIME:VALUE,...]...\n"
    "               [--source in|out] [--direction black-to-white|white-to-black]\n"
    "               [--edge feathered|hard] [--control PICTURE]\n"
    "       preview render PLUGIN.tra --in PICTURE --out PICTURE --output DIR\n"
    "               [--frames N] [--interlaced top-first|bottom-first]\n"
    "               [--settings FILE | --key ... | --source ... --direction ... --edge ... --control ...]\n"
    "               [--size WIDTHxHEIGHT] [--fit scale|refuse] [--sheet-columns N]\n"
    "               [--movie FILE.mp4|FILE.gif] [--fps N]\n"
    "A PICTURE may be a numbered sequence such as shots\\in_%03d.png.\n";

constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;
constexpr std::int32_t kMaxSide = 16384;
constexpr int kMaxFrames = 100000;

// ---------------------------------------------------------------- messages

int Fail(const std::string& message) {
    std::fprintf(stderr, "preview: %s\n", message.c_str());
    return kExitError;
}

void Note(const std::string& message) { std::fprintf(stderr, "preview: %s\n", message.c_str()); }

// ---------------------------------------------------------------- progress and Ctrl-C

std::atomic<bool> stopRequested{false};
bool showProgress = false;
int currentFrame = 0;
int frameCount = 0;

std::int32_t HOST_CALL ShowProgress(std::int32_t current, std::int32_t total) {
    // Redraw only when the bar grows, so a tall frame does not flood the console.
    static int lastCells = -1;
    if (!showProgress) return 0;
    const int cells = total > 0 ? static_cast<int>(std::clamp<long long>(40LL * current / total, 0, 40)) : 40;
    if (cells != lastCells) {
        lastCells = cells;
        std::fprintf(stderr, "\rframe %d/%d [%-40.*s]", currentFrame + 1, frameCount, cells,
                     "########################################");
        std::fflush(stderr);
    }
    return 0;
}

std::int32_t HOST_CALL AskStop() { return stopRequested.load() ? 1 : 0; }

BOOL WINAPI OnConsoleBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    stopRequested = true;
    return TRUE;
}

// ---------------------------------------------------------------- options

// "--name value" pairs after the plug-in path; a name may repeat (--key).
struct Options {
    std::vector<std::pair<std::string, std::string>> values;

    bool Has(const char* name) const { return Count(name) > 0; }
    std::string Get(const char* name, const char* fallback = "") const {
        for (const auto& [key, value] : values)
            if (key == name) return value;
        return fallback;
    }
    std::vector<std::string> All(const char* name) const {
        std::vector<std::string> all;
        for (const auto& [key, value] : values)
            if (key == name) all.push_back(value);
        return all;
    }
    std::size_t Count(const char* name) const { return All(name).size(); }
};

bool ParseOptions(int argc, char** argv, int first, const std::vector<std::string>& allowed, Options& options,
                  std::string& error) {
    for (int i = first; i < argc; i += 2) {
        const std::string name = std::strncmp(argv[i], "--", 2) == 0 ? argv[i] + 2 : "";
        if (name.empty() || std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            error = std::string("unknown option ") + argv[i] + " for " + argv[1] + " (see preview without arguments)";
            return false;
        }
        if (i + 1 >= argc) {
            error = std::string(argv[i]) + " needs a value";
            return false;
        }
        if (name != "key" && options.Count(name.c_str()) > 0) {
            error = std::string(argv[i]) + " is given twice";
            return false;
        }
        options.values.emplace_back(name, argv[i + 1]);
    }
    return true;
}

bool ParseCount(const Options& options, const char* name, int fallback, int low, int high, int& value,
                std::string& error) {
    const std::string text = options.Get(name);
    if (text.empty()) {
        value = fallback;
        return true;
    }
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || parsed < low || parsed > high) {
        error = "--" + std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + text + "\"";
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

DialogChoices ChoicesFrom(const Options& options) {
    return {options.Get("source"), options.Get("direction"), options.Get("edge"), options.Get("control")};
}

// ---------------------------------------------------------------- the plug-in

struct Session {
    std::string path;  // the loaded library's full file name
    std::unique_ptr<PluginLibrary> plugin;
    std::string name, description;
    bool hasIcon = false;
    std::vector<std::uint8_t> icon;
    const PluginProfile* profile = nullptr;
    std::string hostDir;
    std::unique_ptr<CallbackLibrary> callbacks;
};

// Loads the plug-in and asks it to describe itself, as the host does first.
bool OpenPlugin(const std::string& path, Session& session, std::string& error) {
    // A bare file name would send Windows looking through its library path.
    const bool bare = path.find_first_of("\\/:") == std::string::npos;
    session.plugin = std::make_unique<PluginLibrary>(bare ? ".\\" + path : path);
    if (!session.plugin->ok()) {
        error = session.plugin->error();
        return false;
    }
    char full[MAX_PATH];
    const DWORD length = GetModuleFileNameA(session.plugin->module(), full, sizeof full);
    session.path = length > 0 && length < sizeof full ? std::string(full, length) : path;
    TransitionRecord record;
    std::memset(&record, 0, sizeof record);
    const std::int32_t code = session.plugin->Call(TR_DESCRIBE, &record);
    if (code != 0) {
        error = path + " answered describe with the error code " + std::to_string(code);
        return false;
    }
    const TransitionDescribeView& view = record.describe;
    if (view.name == nullptr) {
        error = path + " answered describe without a name";
        return false;
    }
    session.name.assign(view.name, strnlen(view.name, kNameBlockBytes));
    if (view.description) session.description.assign(view.description, strnlen(view.description, kDescriptionBlockBytes));
    session.hasIcon = view.iconCount > 0 && view.icons[0] != nullptr;
    if (session.hasIcon) {
        const auto* bytes = static_cast<const std::uint8_t*>(view.icons[0]);
        session.icon.assign(bytes, bytes + kIconPixelBytes);
    }
    // The describe blocks stay valid only until the next call: everything is copied now.
    TransitionRecord release;
    std::memset(&release, 0, sizeof release);
    session.plugin->Call(TR_RELEASE, &release);
    session.profile = &ProfileFor(session.name);

    session.hostDir = ProgramDirectory();
    session.callbacks = std::make_unique<CallbackLibrary>(session.hostDir);
    if (!session.callbacks->ok()) {
        error = "callback.dll is missing beside the preview host in " + session.hostDir;
        return false;
    }
    session.callbacks->RestoreDefaults();
    return true;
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

bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// ---------------------------------------------------------------- settings

// Runs the plug-in's setup as the host does. Editor plug-ins get our key-frame
// editor with the keys of the command line; plug-ins with their own dialog get
// their block made from the choices on the command line, or show the dialog.
bool HasOwnDialog(const PluginProfile& profile) {
    return profile.settings == SettingsKind::LumaFade || profile.settings == SettingsKind::Matte;
}

// Keys are for the plug-ins with the key-frame editor, the dialog choices for
// those with their own dialog.
bool OptionsFitPlugin(const Session& session, const Options& options, std::string& error) {
    const SettingsKind kind = session.profile->settings;
    if (options.Has("key") && kind != SettingsKind::Keyframes && kind != SettingsKind::Unknown) {
        error = "--key is for the plug-ins with the key-frame editor; " + session.name +
                (HasOwnDialog(*session.profile) ? " has its own dialog: use --source, --direction, --edge or --control"
                                                : " keeps no settings");
        return false;
    }
    if (ChoicesFrom(options).any() && !HasOwnDialog(*session.profile)) {
        error = "--source, --direction, --edge and --control are for the plug-ins with their own dialogs, not " +
                session.name;
        return false;
    }
    return true;
}

// Runs the plug-in's setup as the host does. Editor plug-ins get our key-frame
// editor with the keys of the command line; plug-ins with their own dialog get
// their block made from the choices on the command line, or show the dialog.
bool RunSetup(Session& session, const Options& options, HGLOBAL& settings, std::string& error,
              std::vector<EditorParameter>* table = nullptr) {
    const PluginProfile& profile = *session.profile;
    const DialogChoices choices = ChoicesFrom(options);
    const bool dialogPlugin = HasOwnDialog(profile);
    if (dialogPlugin && choices.any()) {
        Bytes block;
        if (!BuildDialogSettings(profile, choices, session.path, block, error)) return false;
        settings = MakeMovableBlock(block);
        if (settings == nullptr) error = "no memory for the settings block";
        return settings != nullptr;
    }
    if (dialogPlugin && UnderWine() && std::getenv("DISPLAY") == nullptr) {
        error = "the setup dialog of " + session.name +
                " needs a display: run it under xvfb-run or on a desktop, or give the choices as options";
        return false;
    }
    KeyframeEditorRequest request;
    for (const std::string& text : options.All("key")) {
        KeyList list;
        if (!ParseKeyList(text, list, error)) return false;
        request.keys.push_back(list);
    }
    TransitionRecord record = MakeCallRecord(session.hostDir.c_str());
    record.call.settings = settings;
    std::int32_t code;
    {
        const KeyframeEditorFront editor(*session.callbacks, request);
        if (!editor.ok()) {
            error = "callback.dll beside the preview host has no key-frame editor";
            return false;
        }
        code = session.plugin->Call(TR_SETUP, &record);
    }
    settings = static_cast<HGLOBAL>(record.call.settings);
    if (code != 0) {
        error = session.name + " answered setup with the error code " + std::to_string(code);
        return false;
    }
    if (!request.error.empty()) {
        error = request.error;
        return false;
    }
    if (table != nullptr) *table = request.table;
    if (!request.keys.empty() && !request.opened) {
        error = "--key: " + session.name + " does not use the key-frame editor";
        return false;
    }
    return true;
}

bool ReadSettingsFile(const Session& session, const std::string& file, HGLOBAL& settings, std::string& error) {
    Bytes block;
    if (!ReadWholeFile(file, kMaxSettingsFileBytes, block, error)) return false;
    if (!CheckSettingsBlock(*session.profile, block, file, error)) return false;
    settings = MakeMovableBlock(block);
    if (settings == nullptr) error = "no memory for the settings block";
    return settings != nullptr;
}

// The settings a render starts from: a saved file, or what a setup with the
// command line's keys or choices makes; NULL lets the plug-in use its defaults.
bool SettingsForRender(Session& session, const Options& options, HGLOBAL& settings, std::string& error) {
    if (!OptionsFitPlugin(session, options, error)) return false;
    const std::string file = options.Get("settings");
    if (!file.empty()) {
        if (options.Has("key") || ChoicesFrom(options).any()) {
            error = "--settings cannot go with --key, --source, --direction, --edge or --control";
            return false;
        }
        return ReadSettingsFile(session, file, settings, error);
    }
    if (options.Has("key") || ChoicesFrom(options).any()) return RunSetup(session, options, settings, error);
    if (session.profile->settings == SettingsKind::Keyframes) {
        Note("no --settings or --key: " + session.name + " runs from its start to its end values");
        return RunSetup(session, options, settings, error);
    }
    return true;
}

// ---------------------------------------------------------------- pictures in

// A still picture, or a numbered sequence ("in_%03d.png") of which frame k of
// the render uses number first + k.
struct Source {
    std::string what;     // "In" or "Out"
    std::string pattern;  // the path as given
    bool sequence = false;
    int first = 0;
    Frame still;  // the loaded still picture

    std::string PathOf(int frame) const {
        if (!sequence) return pattern;
        char path[MAX_PATH * 2];
        std::snprintf(path, sizeof path, pattern.c_str(), first + frame);
        return path;
    }
};

// Exactly one %d or %0Nd conversion, and %% for a literal percent sign.
bool IsSequencePattern(const std::string& text, bool& sequence, std::string& error) {
    int conversions = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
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
    sequence = conversions == 1;
    return true;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool OpenSource(const char* option, const char* what, const Options& options, Source& source, std::string& error) {
    source.what = what;
    source.pattern = options.Get(option);
    if (source.pattern.empty()) {
        error = std::string("--") + option + " PICTURE is required";
        return false;
    }
    if (!IsSequencePattern(source.pattern, source.sequence, error)) return false;
    if (source.sequence) {
        source.first = 0;
        if (!FileExists(source.PathOf(0))) source.first = 1;
        if (!FileExists(source.PathOf(0))) {
            source.first = 0;
            error = "the " + source.what + " sequence " + source.pattern + " has no picture numbered 0 or 1 (" +
                    source.PathOf(0) + ")";
            return false;
        }
    }
    return true;
}

// How many consecutive pictures the sequence holds, up to limit.
int SequenceLength(const Source& source, int limit) {
    int length = 0;
    while (length < limit && FileExists(source.PathOf(length))) ++length;
    return length;
}

// Checks every picture the render will read, before anything is written.
bool CheckSource(const Source& source, int frames, std::int32_t columns, std::int32_t rows, bool scale,
                 std::string& error) {
    bool noted = false;
    for (int k = 0; k < (source.sequence ? frames : 1); ++k) {
        const std::string path = source.PathOf(k);
        std::int32_t c = 0, r = 0;
        if (!ProbePicture(path, c, r, error)) return false;
        if (c == columns && r == rows) continue;
        const std::string sizes = path + " is " + std::to_string(c) + "x" + std::to_string(r) + ", the frames " +
                                  std::to_string(columns) + "x" + std::to_string(rows);
        if (!scale) {
            error = sizes + ": give pictures of one size, or --fit scale to scale them";
            return false;
        }
        if (!noted) Note(sizes + ": scaling the " + source.what + (source.sequence ? " pictures" : " picture") +
                         " to the frame size");
        noted = true;
    }
    return true;
}

bool LoadSourceFrame(Source& source, int frame, std::int32_t columns, std::int32_t rows, Frame& picture,
                     std::string& error) {
    if (!source.sequence && !source.still.pixels.empty()) {
        picture = source.still;
        return true;
    }
    if (!LoadFrame(source.PathOf(frame), picture, error)) return false;
    if (picture.columns != columns || picture.rows != rows) picture = ScaleFrame(picture, columns, rows);
    if (!source.sequence) source.still = picture;
    return true;
}

bool ParseSize(const std::string& text, std::int32_t& columns, std::int32_t& rows, std::string& error) {
    int c = 0, r = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &c, &r, &extra) != 2 || c < 1 || r < 1 || c > kMaxSide || r > kMaxSide) {
        error = "--size takes WIDTHxHEIGHT, both from 1 to " + std::to_string(kMaxSide) + ", not \"" + text + "\"";
        return false;
    }
    columns = c;
    rows = r;
    return true;
}

// ---------------------------------------------------------------- output

// dir and name joined with the separator that dir already uses.
std::string InFolder(const std::string& directory, const std::string& name) {
    const char separator = directory.find('/') != std::string::npos ? '/' : '\\';
    if (directory.back() == '/' || directory.back() == '\\') return directory + name;
    return directory + separator + name;
}

std::string FrameFileName(int frame, int digits) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%0*d.png", digits, frame);
    return name;
}

// Frames and the sheet of an earlier render into the same folder would mix with
// this one's; only files of those names are removed.
void RemoveEarlierOutput(const std::filesystem::path& directory) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
        const std::string name = entry.path().filename().string();
        const bool frame = name.rfind("frame_", 0) == 0 &&
                           (name.size() > 10 && name.compare(name.size() - 4, 4, ".png") == 0) &&
                           std::all_of(name.begin() + 6, name.end() - 4, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (frame || name == "contact_sheet.png") std::filesystem::remove(entry.path(), ignored);
    }
}

// ---------------------------------------------------------------- commands

// What a setup offers: the key-frame parameters, read from the table the
// plug-in hands the editor, or the dialog's options.
void DescribeSetup(Session& session) {
    switch (session.profile->settings) {
    case SettingsKind::Keyframes: {
        HGLOBAL settings = nullptr;
        std::vector<EditorParameter> table;
        std::string error;
        if (!RunSetup(session, Options{}, settings, error, &table)) {
            std::printf("setup: the key-frame editor (%s)\n", error.c_str());
            return;
        }
        std::printf("setup: the key-frame editor, --key NAME=TIME:VALUE,... for\n");
        for (const EditorParameter& p : table)
            std::printf("  \"%s\": %s from %d to %d, by default %d at the start and %d at the end\n", p.name.c_str(),
                        p.floatValues ? "a number" : "a whole number", p.minimum, p.maximum, p.startValue, p.endValue);
        return;
    }
    case SettingsKind::LumaFade:
        std::printf("setup: its own dialog, or --source in|out --direction black-to-white|white-to-black\n");
        return;
    case SettingsKind::Matte:
        std::printf("setup: its own dialog, or --edge feathered|hard --direction black-to-white|white-to-black"
                    " --control PICTURE\n");
        return;
    case SettingsKind::None: std::printf("setup: none, it keeps no settings\n"); return;
    case SettingsKind::Unknown: std::printf("setup: unknown to the preview host\n"); return;
    }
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
    if (!OptionsFitPlugin(session, options, error) || !RunSetup(session, options, settings, error)) return Fail(error);
    if (settings == nullptr) return Fail(session.name + " made no settings: nothing was saved");
    const Bytes block = ReadMovableBlock(settings);
    if (!WriteWholeFile(file, block.data(), block.size(), error)) return Fail(error);
    std::printf("settings of %s (%u bytes) saved to %s\n", session.name.c_str(), static_cast<unsigned>(block.size()),
                file.c_str());
    return 0;
}

int Render(Session& session, const Options& options) {
    std::string error;
    Source in, out;
    if (!OpenSource("in", "In", options, in, error) || !OpenSource("out", "Out", options, out, error))
        return Fail(error);
    const std::string outputDir = options.Get("output");
    if (outputDir.empty()) return Fail("--output DIR is required");

    // A sequence sets the length when --frames is not given.
    int defaultFrames = 10;
    if (in.sequence || out.sequence)
        defaultFrames = std::min(in.sequence ? SequenceLength(in, kMaxFrames) : kMaxFrames,
                                 out.sequence ? SequenceLength(out, kMaxFrames) : kMaxFrames);
    int sheetColumns = 5, fps = 10;
    if (!ParseCount(options, "frames", defaultFrames, 1, kMaxFrames, frameCount, error) ||
        !ParseCount(options, "sheet-columns", 5, 1, 100, sheetColumns, error) ||
        !ParseCount(options, "fps", 10, 1, 120, fps, error))
        return Fail(error);
    for (const Source* source : {&in, &out})
        if (source->sequence && SequenceLength(*source, frameCount) < frameCount)
            return Fail("the " + source->what + " sequence has no picture " + source->PathOf(SequenceLength(*source, frameCount)) +
                        " for frame " + std::to_string(SequenceLength(*source, frameCount) + 1) + " of " +
                        std::to_string(frameCount));

    const std::string fit = options.Get("fit", "scale");
    if (fit != "scale" && fit != "refuse") return Fail("--fit takes scale or refuse, not \"" + fit + "\"");
    std::int32_t columns = 0, rows = 0;
    if (options.Has("size")) {
        if (!ParseSize(options.Get("size"), columns, rows, error)) return Fail(error);
    } else if (!ProbePicture(in.PathOf(0), columns, rows, error)) {
        return Fail(error);
    }
    if (columns < 1 || rows < 1) return Fail(in.PathOf(0) + " has no pixels");
    if (static_cast<std::int64_t>(columns) * rows > std::int64_t{kMaxSide} * kMaxSide / 4)
        return Fail(std::to_string(columns) + "x" + std::to_string(rows) + " frames are too large for the preview");
    if (!CheckSource(in, frameCount, columns, rows, fit == "scale", error) ||
        !CheckSource(out, frameCount, columns, rows, fit == "scale", error))
        return Fail(error);

    std::uint32_t flags = 0;
    const std::string interlaced = options.Get("interlaced");
    if (!interlaced.empty()) {
        if (interlaced != "top-first" && interlaced != "bottom-first")
            return Fail("--interlaced takes top-first or bottom-first, not \"" + interlaced + "\"");
        // The top field holds the picture's top row. Frames are kept bottom row
        // first, so the top row is the last in memory and its parity decides
        // whether the top field is the even or the odd rows of the buffer.
        const bool topRowIsEven = (rows - 1) % 2 == 0;
        const bool evenFirst = (interlaced == "top-first") == topRowIsEven;
        // The plug-ins read the field-order flag differently: set it so that the named field comes first.
        flags = TRF_INTERLACED | (evenFirst == session.profile->fieldOrderFlagMeansEvenFirst ? TRF_FIELD_ORDER : 0);
        if (!session.profile->fieldsAtSeparateTimes)
            Note(session.name + " draws both fields at one time: --interlaced changes nothing");
    }

    const std::string movie = options.Get("movie");
    std::string ffmpeg;
    if (!movie.empty()) {
        if (!IsMovieName(movie)) return Fail("--movie " + movie + ": the name must end in .mp4 or .gif");
        ffmpeg = FindFfmpeg();
        if (ffmpeg.empty()) return Fail("--movie needs ffmpeg, which is not installed; leave --movie out for the frames alone");
    }

    HGLOBAL settings = nullptr;
    if (!SettingsForRender(session, options, settings, error)) return Fail(error);

    std::error_code made;
    std::filesystem::create_directories(outputDir, made);
    if (made || !std::filesystem::is_directory(outputDir, made))
        return Fail("cannot make the output folder " + outputDir + (made ? ": " + made.message() : ""));
    RemoveEarlierOutput(outputDir);

    session.callbacks->Set(kProgressIndicateName, CallbackAddress(&ShowProgress));
    session.callbacks->Set(kTestAbortName, CallbackAddress(&AskStop));
    showProgress = _isatty(_fileno(stderr)) != 0;
    SetConsoleCtrlHandler(OnConsoleBreak, TRUE);

    const BITMAPINFOHEADER header = FrameHeader(columns, rows);
    const SheetLayout layout = PlanSheet(columns, rows, frameCount, sheetColumns);
    const int digits = std::max(3, static_cast<int>(std::to_string(frameCount - 1).size()));
    // The last frame is the end of the transition, so N frames span positions 0 to N - 1 of N - 1.
    const std::int32_t duration = frameCount > 1 ? frameCount - 1 : 1;
    std::vector<Frame> thumbnails;
    std::vector<std::string> labels;
    for (currentFrame = 0; currentFrame < frameCount && !stopRequested; ++currentFrame) {
        Frame result, outFrame;
        if (!LoadSourceFrame(in, currentFrame, columns, rows, result, error) ||
            !LoadSourceFrame(out, currentFrame, columns, rows, outFrame, error))
            return Fail(error);
        TransitionRecord record = MakeCallRecord(session.hostDir.c_str());
        record.call.settings = settings;
        record.call.inImage = result.pixels.data();
        record.call.outImage = outFrame.pixels.data();
        record.call.rows = rows;
        record.call.columns = columns;
        record.call.position = currentFrame;
        record.call.duration = duration;
        record.call.flags = flags;
        record.call.frameFormat = &header;
        const std::int32_t code = session.plugin->Call(TR_RENDER, &record);
        settings = static_cast<HGLOBAL>(record.call.settings);
        if (code != 0)
            return Fail(session.name + " answered the render of frame " + std::to_string(currentFrame) +
                        " with the error code " + std::to_string(code));
        if (stopRequested) break;  // a stopped frame is only partly drawn: keep the finished ones
        if (!SaveFramePng(InFolder(outputDir, FrameFileName(currentFrame, digits)), result, error)) return Fail(error);
        thumbnails.push_back(ScaleFrame(result, layout.thumbColumns, layout.thumbRows));
        labels.push_back(std::to_string(currentFrame) + "/" + std::to_string(duration));
    }
    if (showProgress) std::fprintf(stderr, "\n");
    if (stopRequested) {
        Note("stopped: " + std::to_string(currentFrame) + " whole frames of " + std::to_string(frameCount) + " are in " +
             outputDir + "; no contact sheet");
        return kExitStopped;
    }
    const std::string sheetPath = InFolder(outputDir, "contact_sheet.png");
    if (!SaveFramePng(sheetPath, MakeContactSheet(layout, thumbnails, labels), error)) return Fail(error);
    std::printf("rendered %d frames of %s to %s, contact sheet %s\n", frameCount, session.name.c_str(),
                outputDir.c_str(), sheetPath.c_str());
    if (!movie.empty()) {
        const std::string pattern = InFolder(outputDir, "frame_%0" + std::to_string(digits) + "d.png");
        if (!MakeMovie(ffmpeg, pattern, movie, fps, error)) return Fail(error);
        std::printf("movie written to %s\n", movie.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A damaged library must fail to load with a message, not with a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    std::vector<std::string> allowed;
    if (command == "describe") allowed = {"icon"};
    else if (command == "setup") allowed = {"settings", "key", "source", "direction", "edge", "control"};
    else if (command == "render")
        allowed = {"in", "out", "output", "frames", "interlaced", "settings", "key", "source", "direction", "edge",
                   "control", "size", "fit", "sheet-columns", "movie", "fps"};
    else {
        std::fprintf(stderr, "preview: unknown command \"%s\"\n%s", command.c_str(), kUsage);
        return kExitUsage;
    }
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
    Session session;
    if (!OpenPlugin(argv[2], session, error)) return Fail(error);
    if (command == "describe") return Describe(session, options);
    if (command == "setup") return Setup(session, options);
    return Render(session, options);
}
