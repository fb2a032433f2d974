// Times the shipped plug-ins through ENTRYPOINT, as the host calls them, next
// to the read-two-write-one pass over the same kind of buffers in the same
// run. Run under Wine: scripts/bench.sh.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bmp_writer.h"
#include "control_image_loading.h"
#include "frame_pool.h"
#include "kvfile_api.h"
#include "keyframe_block.h"
#include "matte_control_block.h"
#include "matte_render.h"
#include "matte_settings.h"
#include "movable_block.h"
#include "plugin_host.h"

namespace {

struct PluginCase {
    const char* file;
    const char* what;
    // Fills in the record what the plug-in needs beyond the images (settings, time).
    void (*prepare)(TransitionRecord& record);
    // 8 or 24: timed against the matte's floor over a control file of that
    // depth (below) in place of the bound pass; 0: against the bound pass.
    int floorBits = 0;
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

// Radius 60 from the middle reaches past every corner: each row is one run
// across the whole frame.
void IrisWholeFrame(TransitionRecord& record) {
    static const HGLOBAL block = IrisBlock({0, 0, 60, 0, 0, 0});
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

// A control file of random colours (24 bits) or random palette indices over a
// random palette (8 bits), written once per size and depth into the temporary
// directory: its path.
std::string MatteFile(std::int32_t width, std::int32_t height, int bitsPerPixel) {
    static std::map<std::tuple<std::int32_t, std::int32_t, int>, std::string> made;
    std::string& file = made[{width, height, bitsPerPixel}];
    if (!file.empty()) return file;
    char directory[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, directory);
    file = std::string(directory) + "greymatte_bench_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
           std::to_string(bitsPerPixel) + ".bmp";
    std::uint64_t seed = 9;
    const auto randomBytes = [&seed](std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(NextRandom(seed));
        return bytes;
    };
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    WriteFileBytes(file, bitsPerPixel == 8 ? Bmp8Bytes(width, height, randomBytes(1024), randomBytes(pixels))
                                           : Bmp24Bytes(width, height, randomBytes(pixels * 3)));
    return file;
}

// A settings block naming such a file.
HGLOBAL MatteFileSettings(std::int32_t width, std::int32_t height, int bitsPerPixel, bool feathered) {
    static std::map<std::tuple<std::int32_t, std::int32_t, int, bool>, HGLOBAL> made;
    HGLOBAL& block = made[{width, height, bitsPerPixel, feathered}];
    if (block == nullptr) block = MatteSettingsBlock(MatteFile(width, height, bitsPerPixel), feathered);
    return block;
}

// A file of 1920 x 1080, whatever the frame's size, read anew for every frame.
void MatteLargeFile(TransitionRecord& record) {
    record.call.settings = MatteFileSettings(1920, 1080, 24, true);
    MidTransition(record);
}

// Files of the frame's own size, so that every control pixel is used once.
void MatteFrameSize8(TransitionRecord& record) {
    record.call.settings = MatteFileSettings(record.call.columns, record.call.rows, 8, true);
    MidTransition(record);
}
void MatteFrameSize24(TransitionRecord& record) {
    record.call.settings = MatteFileSettings(record.call.columns, record.call.rows, 24, true);
    MidTransition(record);
}
void HardMatteFrameSize24(TransitionRecord& record) {
    record.call.settings = MatteFileSettings(record.call.columns, record.call.rows, 24, false);
    MidTransition(record);
}

const PluginCase kCases[] = {
    {"greymatte.tra", "matte, 256x16 file", MatteGradient},
    {"greymatte.tra", "matte, 1920x1080 file", MatteLargeFile},
    {"greymatte.tra", "matte, frame-size 8-bit", MatteFrameSize8},
    {"greymatte.tra", "matte, frame-size 24-bit", MatteFrameSize24},
    {"greymatte.tra", "hard matte, frame-size", HardMatteFrameSize24},
    // Frame by frame in turn with the floor's work, which both then meet the
    // same load on a busy machine: the ratio column is matte over floor.
    {"greymatte.tra", "matte/floor, frame-size 8", MatteFrameSize8, 8},
    {"greymatte.tra", "matte/floor, frame-size 24", MatteFrameSize24, 24},
    {"mixfade.tra", "cross fade", MidTransition},
    {"scatter.tra", "dissolve 32-bit", DissolveMidTransition},
    {"scatter.tra", "dissolve YU10", DissolveYU10MidTransition},
    {"iris.tra", "iris span path", IrisSpan},
    {"iris.tra", "iris whole frame", IrisWholeFrame},
    {"iris.tra", "iris pixel path", IrisSoftEdgeTurned},
    {"glowfade.tra", "luminance fade", LumaMidTransition},
};

struct Timing {
    double frameMs, boundMs;
};

// Times render, one frame over in reading out, against the bound pass, or
// against another pass given, on the next frames of the pool.
Timing TimeAgainstBound(FrameSize size, Residency residency, const RenderFrame& render,
                        const RenderFrame& against = nullptr) {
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
        if (against)
            against(boundIn, boundOut);
        else
            ReadTwoWriteOne(boundIn, boundOut, pool.pixels());
        const auto end = Clock::now();
        kernel += std::chrono::duration<double>(middle - start).count();
        bound += std::chrono::duration<double>(end - middle).count();
        ++frames;
    }
    return {kernel / frames * 1e3, bound / frames * 1e3};
}

// The floor of the matte over a control file of the frame's size, as its work
// is specified: every frame a fresh zero-filled movable block of the size the
// plug-in asks for, the picture's bytes (its palette and rows, as the file
// holds them) written into it once, which is the first touch of its pages,
// the blend's traffic (the bound pass) and the block given back: one frame of
// it over a control file of bitsPerPixel.
RenderFrame MatteFloorFrame(int bitsPerPixel, FrameSize size) {
    const std::size_t pixels = static_cast<std::size_t>(size.columns) * size.rows;
    auto picture = std::make_shared<std::vector<std::uint8_t>>((bitsPerPixel == 8 ? 1024 : 0) +
                                                               pixels * (bitsPerPixel / 8));
    std::uint64_t seed = 5;
    for (std::uint8_t& byte : *picture) byte = static_cast<std::uint8_t>(NextRandom(seed));
    return [picture, pixels](Pixel32* in, const Pixel32* out) {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, pixels * 4 + 1120);
        auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
        if (bytes != nullptr) std::memcpy(bytes + 40, picture->data(), picture->size());
        ReadTwoWriteOne(in, out, pixels);
        GlobalUnlock(block);
        GlobalFree(block);
    };
}

Timing Measure(const PluginLibrary& plugin, const PluginCase& c, const std::string& hostDir, FrameSize size,
               Residency residency) {
    TransitionRecord record = MakeCallRecord(hostDir.c_str());
    record.call.rows = size.rows;
    record.call.columns = size.columns;
    c.prepare(record);  // once before the clock runs: the first may write a file
    return TimeAgainstBound(size, residency, [&](Pixel32* in, const Pixel32* out) {
        record = MakeCallRecord(hostDir.c_str());
        record.call.inImage = in;
        record.call.outImage = out;
        record.call.rows = size.rows;
        record.call.columns = size.columns;
        c.prepare(record);
        plugin.Call(TR_RENDER, &record);
    }, c.floorBits != 0 ? MatteFloorFrame(c.floorBits, size) : nullptr);
}

// The matte's renderers alone, as compiled into the plug-in, over a control
// image of the frame's size already in memory (24-bit random colours, or
// random indices over a random palette).
// At t = 0.3 every weight is whole; at 0.77 the feathered ones have fractions.
struct MatteKernelCase {
    const char* what;
    decltype(&FeatheredMatteRows) renderer;
    float t;
    int bitsPerPixel = 24;
};
const MatteKernelCase kMatteKernels[] = {
    {"feathered rows", FeatheredMatteRows, 0.3f},
    {"feathered rows t 0.77", FeatheredMatteRows, 0.77f},
    {"hard-edge rows", HardMatteRows, 0.3f},
    {"feathered rows 8-bit", FeatheredMatteRows, 0.3f, 8},
};
constexpr char kMatteKernelsName[] = "greymatte lib";

Timing MeasureMatteKernel(const MatteKernelCase& c, FrameSize size, Residency residency) {
    std::vector<std::uint8_t> block = c.bitsPerPixel == 8 ? RandomPaletteControlBlock(size.columns, size.rows)
                                                          : RandomControlBlock(size.columns, size.rows);
    ControlImageView view;
    ViewControlImage(block.data(), block.size(), view);
    return TimeAgainstBound(size, residency, [&](Pixel32* in, const Pixel32* out) {
        c.renderer(in, out, size.rows, size.columns, 0, c.t, view, RowCallbacks{});
    });
}

// A matte case over a control file of the frame's size.
struct MatteFileCase {
    const char* what;
    int bitsPerPixel;  // of the control file
};
const MatteFileCase kMatteFloors[] = {
    {"floor, frame-size 8-bit", 8},
    {"floor, frame-size 24-bit", 24},
};
constexpr char kMatteFloorName[] = "matte floor";
constexpr char kMatteFloorOf[] = "greymatte.tra";  // named by the plug-in's name on the command line

Timing MeasureMatteFloor(const MatteFileCase& c, FrameSize size, Residency residency) {
    return TimeAgainstBound(size, residency, MatteFloorFrame(c.bitsPerPixel, size));
}

// The matte's control image alone, loaded and released as the plug-in does it
// every frame (open, format, a fresh block, the frame read, close) over a file
// of the frame's size, and no blend: beside the floor less its bound pass, the
// media library's share of a frame.
const MatteFileCase kMatteLoads[] = {
    {"load, frame-size 8-bit", 8},
    {"load, frame-size 24-bit", 24},
};
constexpr char kMatteLoadName[] = "greymatte load";

Timing MeasureMatteLoad(const MatteFileCase& c, FrameSize size, Residency residency) {
    const std::string file = MatteFile(size.columns, size.rows, c.bitsPerPixel);
    std::vector<char> path(file.begin(), file.end());
    path.resize(path.size() + 1 + kNameTagBytes, '\0');  // the NUL and room for the name tag
    LoadAllFileDlls();  // as the plug-in does when it is attached; this program calls the library itself
    LoadedControlImage loaded;
    if (!LoadControlImage(path.data(), size.rows, size.columns, loaded)) {
        std::fprintf(stderr, "the media library does not load %s\n", file.c_str());
        std::exit(1);
    }
    ReleaseControlImage(loaded);
    return TimeAgainstBound(size, residency, [&](Pixel32*, const Pixel32*) {
        LoadedControlImage loaded;
        if (LoadControlImage(path.data(), size.rows, size.columns, loaded)) ReleaseControlImage(loaded);
    });
}

void PrintTiming(const char* file, const char* what, FrameSize size, Residency residency, const Timing& t) {
    std::printf("%-14s %-26s %4dx%-5d %-5s %10.3f %10.3f %7.2f\n", file, what, size.columns, size.rows,
                residency == Residency::Warm ? "warm" : "cold", t.frameMs, t.boundMs, t.frameMs / t.boundMs);
}

// Every case of a table whose name contains onlyKernel, at every size, warm and cold.
template <typename Case, std::size_t count, typename Measure>
void PrintCases(const char* name, const Case (&cases)[count], const char* onlyKernel,
                const std::vector<FrameSize>& sizes, const Measure& measure) {
    for (const Case& c : cases) {
        if (std::strstr(c.what, onlyKernel) == nullptr) continue;
        for (const FrameSize size : sizes)
            for (const Residency residency : {Residency::Warm, Residency::Cold})
                PrintTiming(name, c.what, size, residency, measure(c, size, residency));
    }
}

}  // namespace

// A first argument names the plug-ins to time: those whose file name contains
// it; a second, their kernels: those whose name contains it. Options, anywhere:
//   --no-callbacks  the host folder has no callback library, so every render
//                   pays a failed load (the plug-ins' own cost alone, as the
//                   native benchmark has it)
//   --size=WxH      only that frame size (1920x1080, 720x486 or 3840x2160)
// By default the host holds our callback library loaded, as a real host holds
// its own, and it offers the callbacks it has at load.
int main(int argc, char** argv) {
    std::vector<const char*> names;
    bool withCallbacks = true;
    const char* onlySize = "";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-callbacks") == 0)
            withCallbacks = false;
        else if (std::strncmp(argv[i], "--size=", 7) == 0)
            onlySize = argv[i] + 7;
        else
            names.push_back(argv[i]);
    }
    const char* only = names.size() > 0 ? names[0] : "";
    const char* onlyKernel = names.size() > 1 ? names[1] : "";
    const std::string dir = ProgramDirectory();
    const std::string hostDir = withCallbacks ? dir : dir + "no callbacks\\";
    std::unique_ptr<CallbackLibrary> held;
    if (withCallbacks) {
        held = std::make_unique<CallbackLibrary>(hostDir);
        if (!held->ok()) {
            std::fprintf(stderr, "no callback library in %s\n", hostDir.c_str());
            return 1;
        }
    }
    std::vector<FrameSize> sizes;
    for (const FrameSize size : {kHd, kSd, kUhd}) {
        const std::string name = std::to_string(size.columns) + "x" + std::to_string(size.rows);
        if (*onlySize == '\0' || name == onlySize) sizes.push_back(size);
    }
    std::printf("# host folder %s the callback library\n", withCallbacks ? "holds" : "lacks");
    std::printf("%-14s %-26s %-10s %-5s %10s %10s %7s\n", "plug-in", "kernel", "size", "cache", "frame_ms",
                "bound_ms", "ratio");
    for (const PluginCase& c : kCases) {
        if (std::strstr(c.file, only) == nullptr || std::strstr(c.what, onlyKernel) == nullptr) continue;
        PluginLibrary plugin(dir + c.file);
        if (!plugin.ok()) {
            std::fprintf(stderr, "%s\n", plugin.error().c_str());
            return 1;
        }
        for (const FrameSize size : sizes) {
            for (const Residency residency : {Residency::Warm, Residency::Cold}) {
                PrintTiming(c.file, c.what, size, residency, Measure(plugin, c, hostDir, size, residency));
            }
        }
    }
    if (std::strstr(kMatteFloorOf, only) != nullptr)
        PrintCases(kMatteFloorName, kMatteFloors, onlyKernel, sizes, MeasureMatteFloor);
    if (std::strstr(kMatteLoadName, only) != nullptr)
        PrintCases(kMatteLoadName, kMatteLoads, onlyKernel, sizes, MeasureMatteLoad);
    if (std::strstr(kMatteKernelsName, only) != nullptr)
        PrintCases(kMatteKernelsName, kMatteKernels, onlyKernel, sizes, MeasureMatteKernel);
    return 0;
}
