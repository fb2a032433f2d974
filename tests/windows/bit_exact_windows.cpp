// Renders the bit-exact cases through the plug-ins' ENTRYPOINT and prints their
// digests, for comparison with the native build's.

#include <cstdio>

#include "bit_exact_cases.h"
#include "plugin_host.h"
#include "test_frames.h"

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
        TransitionRecord record = MakeCallRecord(hostDir.c_str());
        record.call.inImage = in.data();
        record.call.outImage = out.data();
        record.call.rows = c.rows;
        record.call.columns = c.columns;
        record.call.position = c.position;
        record.call.duration = c.duration;
        record.call.flags = c.flags;
        if (mixfade.Call(TR_RENDER, &record) != 0) return 1;
        PrintDigest("mixfade", c, in);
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
        HGLOBAL settings = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
        auto* bytes = static_cast<std::int8_t*>(GlobalLock(settings));
        bytes[0] = luma.lumaSource;
        bytes[1] = luma.fadeDirection;
        GlobalUnlock(settings);
        TransitionRecord record = MakeCallRecord(hostDir.c_str());
        record.call.settings = settings;
        record.call.inImage = in.data();
        record.call.outImage = out.data();
        record.call.rows = c.rows;
        record.call.columns = c.columns;
        record.call.position = c.position;
        record.call.duration = c.duration;
        record.call.flags = c.flags;
        const std::int32_t result = glowfade.Call(TR_RENDER, &record);
        GlobalFree(settings);
        if (result != 0) return 1;
        PrintLumaFadeDigest(luma, in);
    }
    return 0;
}
