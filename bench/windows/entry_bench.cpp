// Times the shipped plug-ins through ENTRYPOINT, as the host calls them, next
// to the read-two-write-one pass over the same kind of buffers in the same
// run. Run under Wine: scripts/bench.sh.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "frame_pool.h"
#include "keyframe_block.h"
#include "matte_control_block.h"
#include "matte_render.h"
#include "movable_block.h"
#include "plugin_host.h"

namespace {

struct PluginCase {
    const char* file;
    const char* what;
    // Fills in the record what the plug-in needs beyond the images (settings, time).
    void (*prepare)(TransitionRecord& record);
};

void MidTransition(TransitionRecord& record) {
    record.call.position = 3;
    record.call.duration = 10;
}

// The dissolve's threshold keyed from 0 to 255, a movable block as the host keeps it.
void DissolveMidTransition(TransitionRecord& record) {
    static HGLOBAL settings = MovableCopy(WriteKeyframeBlock({{IntegerKey(0, 0), IntegerKey(1000, 255)}}));
    MidTransition(record);
    record.call.flags = TRF_INTERLACED;
    record.call.settings = settings;
}

// A "YU10" row holds columns / 2 words; twice the width gives the same bytes as the bound pass.
void DissolveYU10MidTransition(TransitionRecord& record) {
    static BITMAPINFOHEADER format = [] {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biCompression = 0x30315559;
        return header;
    }();
    DissolveMidTransition(record);
    record.call.columns *= 2;
    record.call.frameFormat = &format;
}

// A key-frame block that holds every iris parameter at one value.
HGLOBAL IrisBlock(const float (&values)[6]) {
    std::vector<WrittenParameter> parameters;
    for (const float value : values) parameters.push_back({FloatKey(0, value), FloatKey(1000, value)});
    return MovableCopy(WriteKeyframeBlock(parameters));
}

// The iris of the native benchmark: centre (5, -5), radius 45.
void IrisSpan(TransitionRecord& record) {
    static const HGLOBAL block = IrisBlock({5, -5, 45, 0, 20, 0});
    record.call.settings = block;
    MidTransition(record);
}

void IrisSoftEdgeTurned(TransitionRecord& record) {
    static const HGLOBAL block = IrisBlock({5, -5, 45, 15, 20, 30});
    record.call.settings = block;
    MidTransition(record);
}

// The luminance fade with one stored block of the defaults (the Out image's
// brightness, bright pixels first), as the host hands it back every frame.
void LumaMidTransition(TransitionRecord& record) {
    static HGLOBAL settings = MovableCopy({0, 1, 0, 0});
    MidTransition(record);
    record.call.settings = settings;
}

// The matte's settings: feathered or hard edge, black to white, the given control image.
HGLOBAL MatteSettingsBlock(const std::string& path, bool feathered = true) {
    std::vector<std::uint8_t> settings(304, 0);
    settings[0] = feathered ? 1 : 0;
    std::memcpy(settings.data() + 2, path.c_str(), std::min<std::size_t>(path.size(), 299));
    return MovableCopy(settings);
}

// Over its default gradient, a small file.
void MatteGradient(TransitionRecord& record) {
    static const HGLOBAL block = MatteSettingsBlock(ProgramDirectory() + "blk2whte.bmp");
    record.call.settings = block;
    MidTransition(record);
}

// A 24-bit file of 1920 x 1080 random colours, made once.
std::string LargeMatteFile() {
    static const std::string path = [] {
        char directory[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, directory);
        const std::string file = std::string(directory) + "greymatte_bench.bmp";
        std::vector<std::uint8_t> pixels(1920 * 1080 * 3);
        std::uint64_t seed = 9;
        for (std::uint8_t& byte : pixels) byte = static_cast<std::uint8_t>(NextRandom(seed));
        WriteFileBytes(file, Bmp24Bytes(1920, 1080, pixels));
        return file;
    }();
    return path;
}

// Over that file, read anew for every frame.
void MatteLargeFile(TransitionRecord& record) {
    static const HGLOBAL block = MatteSettingsBlock(LargeMatteFile());
    record.call.settings = block;
    MidTransition(record);
}

void HardMatteLargeFile(TransitionRecord& record) {
    static const HGLOBAL block = MatteSettingsBlock(LargeMatteFile(), false);
    record.call.settings = block;
    MidTransition(record);
}

const PluginCase kCases[] = {
    {"greymatte.tra", "matte, 256x16 file", MatteGradient},
    {"greymatte.tra", "matte, 1920x1080 file", MatteLargeFile},
    {"greymatte.tra", "hard matte, 1920x1080", HardMatteLargeFile},
    {"mixfade.tra", "cross fade", MidTransition},
    {"scatter.tra", "dissolve 32-bit", DissolveMidTransition},
    {"scatter.tra", "dissolve YU10", DissolveYU10MidTransition},
    {"iris.tra", "iris span path", IrisSpan},
    {"iris.tra", "iris pixel path", IrisSoftEdgeTurned},
    {"glowfade.tra", "luminance fade", LumaMidTransition},
};

struct Timing {
    double frameMs, boundMs;
};

// Times render, one frame over in reading out, against the bound pass.
Timing TimeAgainstBound(FrameSize size, Residency residency, const RenderFrame& render) {
    using Clock = std::chrono::steady_clock;
    FramePool pool(size, residency);
    double kernel = 0.0, bound = 0.0;
    int frames = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(1500);
    while (frames < 10 || (Clock::now() < deadline && frames < 5000)) {
        const auto [in, out] = pool.Next();
        const auto start = Clock::now();
        render(in, out);
        const auto middle = Clock::now();
        const auto [boundIn, boundOut] = pool.Next();
        ReadTwoWriteOne(boundIn, boundOut, pool.pixels());
        const auto end = Clock::now();
        kernel += std::chrono::duration<double>(middle - start).count();
        bound += std::chrono::duration<double>(end - middle).count();
        ++frames;
    }
    return {kernel / frames * 1e3, bound / frames * 1e3};
}

Timing Measure(const PluginLibrary& plugin, const PluginCase& c, const std::string& hostDir, FrameSize size,
               Residency residency) {
    TransitionRecord record = MakeCallRecord(hostDir.c_str());
    c.prepare(record);  // once before the clock runs: the first may write a file
    return TimeAgainstBound(size, residency, [&](Pixel32* in, const Pixel32* out) {
        record = MakeCallRecord(hostDir.c_str());
        record.call.inImage = in;
        record.call.outImage = out;
        record.call.rows = size.rows;
        record.call.columns = size.columns;
        c.prepare(record);
        plugin.Call(TR_RENDER, &record);
    });
}

// The matte's renderers alone, as compiled into the plug-in, over a control
// image of the frame's size already in memory (24-bit random colours).
// At t = 0.3 every weight is whole; at 0.77 the feathered ones have fractions.
struct MatteKernelCase {
    const char* what;
    decltype(&FeatheredMatteRows) renderer;
    float t;
};
const MatteKernelCase kMatteKernels[] = {
    {"feathered rows", FeatheredMatteRows, 0.3f},
    {"feathered rows t 0.77", FeatheredMatteRows, 0.77f},
    {"hard-edge rows", HardMatteRows, 0.3f},
};
constexpr char kMatteKernelsName[] = "greymatte lib";

Timing MeasureMatteKernel(const MatteKernelCase& c, FrameSize size, Residency residency) {
    std::vector<std::uint8_t> block = RandomControlBlock(size.columns, size.rows);
    ControlImageView view;
    ViewControlImage(block.data(), block.size(), view);
    return TimeAgainstBound(size, residency, [&](Pixel32* in, const Pixel32* out) {
        c.renderer(in, out, size.rows, size.columns, 0, c.t, view, nullptr, nullptr);
    });
}

void PrintTiming(const char* file, const char* what, FrameSize size, Residency residency, const Timing& t) {
    std::printf("%-14s %-22s %4dx%-5d %-5s %10.3f %10.3f %7.2f\n", file, what, size.columns, size.rows,
                residency == Residency::Warm ? "warm" : "cold", t.frameMs, t.boundMs, t.frameMs / t.boundMs);
}

}  // namespace

// A first argument names the plug-ins to time: those whose file name contains
// it; a second, their kernels: those whose name contains it.
int main(int argc, char** argv) {
    const char* only = argc > 1 ? argv[1] : "";
    const char* onlyKernel = argc > 2 ? argv[2] : "";
    const std::string dir = ProgramDirectory();
    // No callback library here: the renders run without progress reports, as
    // the kernels do in the native benchmark.
    const std::string hostDir = dir + "no callbacks\\";
    std::printf("%-14s %-22s %-10s %-5s %10s %10s %7s\n", "plug-in", "kernel", "size", "cache", "frame_ms",
                "bound_ms", "ratio");
    for (const PluginCase& c : kCases) {
        if (std::strstr(c.file, only) == nullptr || std::strstr(c.what, onlyKernel) == nullptr) continue;
        PluginLibrary plugin(dir + c.file);
        if (!plugin.ok()) {
            std::fprintf(stderr, "%s\n", plugin.error().c_str());
            return 1;
        }
        for (const FrameSize size : {kHd, kSd}) {
            for (const Residency residency : {Residency::Warm, Residency::Cold}) {
                PrintTiming(c.file, c.what, size, residency, Measure(plugin, c, hostDir, size, residency));
            }
        }
    }
    if (std::strstr(kMatteKernelsName, only) != nullptr)
        for (const MatteKernelCase& c : kMatteKernels) {
            if (std::strstr(c.what, onlyKernel) == nullptr) continue;
            for (const FrameSize size : {kHd, kSd})
                for (const Residency residency : {Residency::Warm, Residency::Cold})
                    PrintTiming(kMatteKernelsName, c.what, size, residency, MeasureMatteKernel(c, size, residency));
        }
    return 0;
}
