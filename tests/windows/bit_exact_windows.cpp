// Renders the bit-exact cases through the plug-ins' ENTRYPOINT and prints their
// digests, for comparison with the native build's.

#include <cstdio>
#include <cstring>

#include "bit_exact_cases.h"
#include "bmp_writer.h"
#include "movable_block.h"
#include "plugin_host.h"
#include "test_frames.h"

namespace {

TransitionRecord CaseRecord(const std::string& hostDir, const BitExactCase& c, std::vector<Pixel32>& in,
                            const std::vector<Pixel32>& out) {
    TransitionRecord record = MakeCallRecord(hostDir.c_str());
    record.call.inImage = in.data();
    record.call.outImage = out.data();
    record.call.rows = c.rows;
    record.call.columns = c.columns;
    record.call.position = c.position;
    record.call.duration = c.duration;
    record.call.flags = c.flags;
    return record;
}

}  // namespace

int main() {
    const std::string hostDir = ProgramDirectory();
    PluginLibrary mixfade(hostDir + "mixfade.tra");
    if (!mixfade.ok()) {
        std::fprintf(stderr, "%s\n", mixfade.error().c_str());
        return 1;
    }
    for (const BitExactCase& c : CrossFadeBitExactCases()) {
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        std::vector<Pixel32> in = RandomFrame(pixels, c.seed);
        const std::vector<Pixel32> out = RandomFrame(pixels, c.seed + 100);
        TransitionRecord record = CaseRecord(hostDir, c, in, out);
        if (mixfade.Call(TR_RENDER, &record) != 0) return 1;
        PrintDigest("mixfade", c, in);
    }

    PluginLibrary scatter(hostDir + "scatter.tra");
    if (!scatter.ok()) {
        std::fprintf(stderr, "%s\n", scatter.error().c_str());
        return 1;
    }
    HGLOBAL block = MovableCopy(DissolveBitExactBlock());
    BITMAPINFOHEADER yu10Format{};
    yu10Format.biSize = sizeof yu10Format;
    yu10Format.biCompression = 0x30315559;
    for (const bool yu10 : {false, true}) {
        for (const BitExactCase& c : yu10 ? DissolveYU10BitExactCases() : DissolveBitExactCases()) {
            const std::size_t words = static_cast<std::size_t>(c.rows) * (yu10 ? c.columns / 2 : c.columns);
            std::vector<Pixel32> in = RandomFrame(words, c.seed);
            const std::vector<Pixel32> out = RandomFrame(words, c.seed + 100);
            TransitionRecord record = CaseRecord(hostDir, c, in, out);
            record.call.settings = block;
            record.call.frameFormat = yu10 ? &yu10Format : nullptr;
            if (scatter.Call(TR_RENDER, &record) != 0) return 1;
            PrintDigest(yu10 ? "scatter-yu10" : "scatter", c, in);
        }
    }
    GlobalFree(block);

    PluginLibrary iris(hostDir + "iris.tra");
    if (!iris.ok()) {
        std::fprintf(stderr, "%s\n", iris.error().c_str());
        return 1;
    }
    for (const IrisBitExactCase& irisCase : IrisBitExactCases()) {
        const BitExactCase& c = irisCase.frame;
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        std::vector<Pixel32> in = RandomFrame(pixels, c.seed);
        const std::vector<Pixel32> out = RandomFrame(pixels, c.seed + 100);
        HGLOBAL settings = MovableCopy(IrisBitExactBlock(irisCase));
        TransitionRecord record = CaseRecord(hostDir, c, in, out);
        record.call.settings = settings;
        const std::int32_t result = iris.Call(TR_RENDER, &record);
        GlobalFree(settings);
        if (result != 0) return 1;
        PrintDigest("iris", c, in);
    }

    PluginLibrary glowfade(hostDir + "glowfade.tra");
    if (!glowfade.ok()) {
        std::fprintf(stderr, "%s\n", glowfade.error().c_str());
        return 1;
    }
    for (const LumaFadeBitExactCase& luma : LumaFadeBitExactCases()) {
        const BitExactCase& c = luma.frame;
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        std::vector<Pixel32> in = RandomFrame(pixels, c.seed);
        const std::vector<Pixel32> out = RandomFrame(pixels, c.seed + 100);
        TransitionRecord record = CaseRecord(hostDir, c, in, out);
        HGLOBAL settings = MovableCopy({static_cast<std::uint8_t>(luma.lumaSource),
                                        static_cast<std::uint8_t>(luma.fadeDirection), 0, 0});
        record.call.settings = settings;
        const std::int32_t result = glowfade.Call(TR_RENDER, &record);
        GlobalFree(settings);
        if (result != 0) return 1;
        PrintLumaFadeDigest(luma, in);
    }
    PluginLibrary greymatte(hostDir + "greymatte.tra");
    if (!greymatte.ok()) {
        std::fprintf(stderr, "%s\n", greymatte.error().c_str());
        return 1;
    }
    char tempDirectory[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, tempDirectory);
    const std::string controlPath = std::string(tempDirectory) + "greymatte_bit_exact.bmp";
    for (const MatteBitExactCase& matte : MatteBitExactCases()) {
        const BitExactCase& c = matte.frame;
        const std::size_t pixels = static_cast<std::size_t>(c.rows) * c.columns;
        std::vector<Pixel32> in = RandomFrame(pixels, c.seed);
        const std::vector<Pixel32> out = RandomFrame(pixels, c.seed + 100);
        if (!WriteFileBytes(controlPath, Bmp24Bytes(matte.controlWidth, matte.controlHeight, MatteBitExactControl(matte))))
            return 1;
        std::vector<std::uint8_t> settings(304, 0);
        settings[0] = static_cast<std::uint8_t>(matte.feathered);
        settings[1] = static_cast<std::uint8_t>(matte.direction);
        std::memcpy(settings.data() + 2, controlPath.c_str(), controlPath.size() + 1);
        HGLOBAL block = MovableCopy(settings);
        TransitionRecord record = CaseRecord(hostDir, c, in, out);
        record.call.settings = block;
        const std::int32_t result = greymatte.Call(TR_RENDER, &record);
        GlobalFree(block);
        if (result != 0) return 1;
        PrintDigest(MatteKernelName(matte), c, in);
    }
    DeleteFileA(controlPath.c_str());
    return 0;
}
