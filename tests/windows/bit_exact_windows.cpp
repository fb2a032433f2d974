// Renders the bit-exact cases through the plug-ins' ENTRYPOINT and prints their
// digests, for comparison with the native build's.

#include <cstdio>
#include <cstring>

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
        const std::vector<std::uint8_t> block = IrisBitExactBlock(irisCase);
        HGLOBAL settings = GlobalAlloc(GMEM_MOVEABLE, block.size());
        std::memcpy(GlobalLock(settings), block.data(), block.size());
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
        const std::int32_t result = iris.Call(TR_RENDER, &record);
        GlobalFree(settings);
        if (result != 0) return 1;
        PrintDigest("iris", c, in);
    }
    return 0;
}
