// Renders the bit-exact cases through the plug-ins' ENTRYPOINT and prints their
// digests, for comparison with the native build's.

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "bit_exact_cases.h"
#include "bmp_writer.h"
#include "movable_block.h"
#include "plugin_host.h"

namespace {

// Walks the shared list of bit-exact runs and sends each through the plug-in file for its kernel.
// Libraries are kept in a map by file name, so later runs of the same file reuse the loaded one.
// Each run gets its settings block and frames through a transition record and makes one render
// call. The digest is then taken from the buffer passed as the input image, so the result is read
// back from there. The first failure ends the program with exit code 1.
const char* PluginFile(BitExactKernel kernel) {
    switch (kernel) {
        case BitExactKernel::CrossFade: return "mixfade.tra";
        case BitExactKernel::Dissolve32:
        case BitExactKernel::DissolveYU10: return "scatter.tra";
        case BitExactKernel::Iris: return "iris.tra";
        case BitExactKernel::LumaFade: return "glowfade.tra";
        case BitExactKernel::Matte: return "greymatte.tra";
    }
    return "";
}

// The settings block the host would hold for this case; empty when the
// plug-in keeps none. The matte's names a control image written here.
std::vector<std::uint8_t> SettingsFor(const BitExactRun& run, const std::string& controlPath) {
    switch (run.kernel) {
        case BitExactKernel::CrossFade: return {};
        case BitExactKernel::Dissolve32:
        case BitExactKernel::DissolveYU10: return DissolveBitExactBlock();
        case BitExactKernel::Iris: return IrisBitExactBlock(*run.iris);
        case BitExactKernel::LumaFade:
            return {static_cast<std::uint8_t>(run.luma->lumaSource), static_cast<std::uint8_t>(run.luma->fadeDirection),
                    0, 0};
        case BitExactKernel::Matte: {
            const MatteBitExactCase& matte = *run.matte;
            // An empty result also signals failure: main then has no block and stops, since
            // CrossFade alone may run without one.
            if (!WriteFileBytes(controlPath,
                                Bmp24Bytes(matte.controlWidth, matte.controlHeight, MatteBitExactControl(matte))))
                return {};
            std::vector<std::uint8_t> settings(304, 0);
            settings[0] = static_cast<std::uint8_t>(matte.feathered);
            settings[1] = static_cast<std::uint8_t>(matte.direction);
            // The path starts at byte 2, after the two option bytes, and its terminating zero is
            // copied too: a path of 30 characters fills bytes 2 to 32.
            std::memcpy(settings.data() + 2, controlPath.c_str(), controlPath.size() + 1);
            return settings;
        }
    }
    return {};
}

}  // namespace

int main() {
    const std::string hostDir = ProgramDirectory();
    char tempDirectory[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, tempDirectory);
    const std::string controlPath = std::string(tempDirectory) + "greymatte_bit_exact.bmp";
    BITMAPINFOHEADER yu10Format{};
    yu10Format.biSize = sizeof yu10Format;
    yu10Format.biCompression = 0x30315559;

    std::map<std::string, std::unique_ptr<PluginLibrary>> plugins;
    for (const BitExactRun& run : BitExactRuns()) {
        // A name seen for the first time gets an empty pointer, which the next line fills through
        // this reference. Both dissolve kernels name scatter.tra and so share one library.
        std::unique_ptr<PluginLibrary>& plugin = plugins[PluginFile(run.kernel)];
        if (!plugin) plugin = std::make_unique<PluginLibrary>(hostDir + PluginFile(run.kernel));
        if (!plugin->ok()) {
            std::fprintf(stderr, "%s\n", plugin->error().c_str());
            return 1;
        }
        const BitExactCase& c = run.frame;
        std::vector<Pixel32> in = run.In();
        const std::vector<Pixel32> out = run.Out();
        TransitionRecord record = MakeCallRecord(hostDir.c_str());
        record.call.inImage = in.data();
        record.call.outImage = out.data();
        record.call.rows = c.rows;
        record.call.columns = c.columns;
        record.call.position = c.position;
        record.call.duration = c.duration;
        record.call.flags = c.flags;
        if (run.kernel == BitExactKernel::DissolveYU10) record.call.frameFormat = &yu10Format;
        const std::vector<std::uint8_t> settings = SettingsFor(run, controlPath);
        HGLOBAL block = settings.empty() ? nullptr : MovableCopy(settings);
        if (run.kernel != BitExactKernel::CrossFade && block == nullptr) return 1;
        record.call.settings = block;
        const std::int32_t result = plugin->Call(TR_RENDER, &record);
        // The record holds the handle during the call, so the block is freed afterwards, but
        // before the result check so that a failed render releases it too.
        if (block != nullptr) GlobalFree(block);
        if (result != 0) return 1;
        PrintDigest(run.name.c_str(), c, in);
    }
    DeleteFileA(controlPath.c_str());
    return 0;
}
