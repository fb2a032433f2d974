// The preview host: drives a transition plug-in through its ENTRYPOINT the way
// the editor does, and writes what it renders as PNG files.
//
//   preview describe PLUGIN.tra [--icon FILE.png]
//   preview render PLUGIN.tra --in A.png --out B.png --output DIR
//           [--frames N] [--interlaced even-first|odd-first]

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "picture.h"
#include "plugin_host.h"

namespace {

std::atomic<bool> abortRequested{false};
int currentFrame = 0;
int frameCount = 0;

std::int32_t __stdcall ShowProgress(std::int32_t current, std::int32_t total) {
    // Redraw only when the bar grows, so a tall frame does not flood the console.
    static int lastCells = -1;
    const int cells = total > 0 ? static_cast<int>(40LL * current / total) : 40;
    if (cells != lastCells || current <= 1) {
        lastCells = cells;
        std::fprintf(stderr, "\rframe %d/%d [%-40.*s] row %d/%d ", currentFrame + 1, frameCount, cells,
                     "########################################", current, total);
        std::fflush(stderr);
    }
    return 0;
}

std::int32_t __stdcall AskAbort() { return abortRequested.load() ? 1 : 0; }

BOOL WINAPI OnConsoleBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    abortRequested = true;
    return TRUE;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "preview: %s\n", message.c_str());
    return 1;
}

// Options after the plug-in path: "--name value" pairs.
struct Options {
    std::vector<std::pair<std::string, std::string>> values;
    std::string Get(const char* name, const char* fallback = "") const {
        for (const auto& [key, value] : values)
            if (key == name) return value;
        return fallback;
    }
};

bool ParseOptions(int argc, char** argv, int first, Options& options, std::string& error) {
    for (int i = first; i < argc; i += 2) {
        if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc) {
            error = std::string("expected --option value, got ") + argv[i];
            return false;
        }
        options.values.emplace_back(argv[i] + 2, argv[i + 1]);
    }
    return true;
}

int Describe(const PluginLibrary& plugin, const Options& options) {
    TransitionRecord record;
    std::memset(&record, 0, sizeof record);
    if (plugin.Call(TR_DESCRIBE, &record) != 0) return Fail("the plug-in could not describe itself");
    const TransitionDescribeView& view = record.describe;
    std::printf("name: %.19s\ndescription: %.299s\nicons: %u\n", view.name ? view.name : "",
                view.description ? view.description : "", static_cast<unsigned>(view.iconCount));
    const std::string iconPath = options.Get("icon");
    if (!iconPath.empty() && view.iconCount > 0 && view.icons[0] != nullptr) {
        // The icon is 24-bit BGR, bottom row first: the same row order as a frame.
        Frame icon;
        icon.columns = kIconWidth;
        icon.rows = kIconHeight;
        const auto* bgr = static_cast<const std::uint8_t*>(view.icons[0]);
        for (int i = 0; i < kIconWidth * kIconHeight; ++i, bgr += 3)
            icon.pixels.push_back(0xFF000000u | bgr[2] << 16 | bgr[1] << 8 | bgr[0]);
        std::string error;
        if (!SaveFramePng(iconPath, icon, error)) return Fail(error);
        std::printf("icon written to %s\n", iconPath.c_str());
    }
    plugin.Call(TR_RELEASE, &record);
    return 0;
}

int Render(const PluginLibrary& plugin, const Options& options) {
    Frame in, out;
    std::string error;
    if (!LoadFrame(options.Get("in"), in, error) || !LoadFrame(options.Get("out"), out, error)) return Fail(error);
    if (in.columns != out.columns || in.rows != out.rows) {
        std::fprintf(stderr, "preview: the Out picture is %dx%d, the In picture %dx%d: scaling Out to %dx%d\n",
                     out.columns, out.rows, in.columns, in.rows, in.columns, in.rows);
        out = ScaleFrame(out, in.columns, in.rows);
    }
    const std::string outputDir = options.Get("output");
    if (outputDir.empty()) return Fail("--output DIR is required");
    std::error_code made;
    std::filesystem::create_directories(outputDir, made);
    if (made) return Fail("cannot create " + outputDir + ": " + made.message());

    frameCount = std::atoi(options.Get("frames", "10").c_str());
    if (frameCount < 1 || frameCount > 100000) return Fail("--frames must be from 1 to 100000");
    std::uint32_t flags = 0;
    const std::string interlaced = options.Get("interlaced");
    if (interlaced == "even-first") flags = TRF_INTERLACED | TRF_FIELD_ORDER;
    else if (interlaced == "odd-first") flags = TRF_INTERLACED;
    else if (!interlaced.empty()) return Fail("--interlaced takes even-first or odd-first");

    const std::string hostDir = ProgramDirectory();
    CallbackLibrary callbacks(hostDir);
    if (!callbacks.ok()) return Fail("callback.dll is missing beside the preview host in " + hostDir);
    callbacks.Set("ProgressIndicate", CallbackAddress(&ShowProgress));
    callbacks.Set("TestAbort", CallbackAddress(&AskAbort));
    SetConsoleCtrlHandler(OnConsoleBreak, TRUE);

    MovableHandle settings = nullptr;
    // The last frame is the end of the transition, so N frames span positions 0 to N - 1 of N - 1.
    const std::int32_t duration = frameCount > 1 ? frameCount - 1 : 1;
    for (currentFrame = 0; currentFrame < frameCount && !abortRequested; ++currentFrame) {
        Frame result = in;
        TransitionRecord record = MakeCallRecord(hostDir.c_str());
        record.call.settings = settings;
        record.call.inImage = result.pixels.data();
        record.call.outImage = out.pixels.data();
        record.call.rows = in.rows;
        record.call.columns = in.columns;
        record.call.position = currentFrame;
        record.call.duration = duration;
        record.call.flags = flags;
        const std::int32_t code = plugin.Call(TR_RENDER, &record);
        settings = record.call.settings;
        if (code != 0) return Fail("the plug-in failed to render frame " + std::to_string(currentFrame));
        if (abortRequested) break;  // a stopped frame is only partly drawn: keep the finished ones
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%03d.png", currentFrame);
        if (!SaveFramePng(outputDir + name, result, error)) return Fail(error);
    }
    std::fprintf(stderr, "\n%s %d frames to %s\n", abortRequested ? "stopped after" : "rendered", currentFrame,
                 outputDir.c_str());
    return abortRequested ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: preview describe PLUGIN.tra [--icon FILE.png]\n"
                     "       preview render PLUGIN.tra --in A.png --out B.png --output DIR\n"
                     "               [--frames N] [--interlaced even-first|odd-first]\n");
        return 2;
    }
    const std::string command = argv[1];
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, 3, options, error)) return Fail(error);
    PluginLibrary plugin(argv[2]);
    if (!plugin.ok()) return Fail(plugin.error());
    if (command == "describe") return Describe(plugin, options);
    if (command == "render") return Render(plugin, options);
    return Fail("unknown command " + command);
}
