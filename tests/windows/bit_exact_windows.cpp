// Renders the bit-exact cases through the plug-ins' ENTRYPOINT and prints their
// digests, for comparison with the native build's.

#include <cstdio>

#include "bit_exact_cases.h"
#include "plugin_host.h"
#include "test_frames.h"

namespace {

// A render record for the case over its frames.
TransitionRecord CaseRecord(const std::string& hostDir, const BitExactCase& c, CaseFrames& frames) {
    TransitionRecord record = MakeCallRecord(hostDir.c_str());
    record.call.inImage = frames.in.data();
    record.call.outImage = frames.out.data();
    record.call.rows = c.rows;
    record.call.columns = c.columns;
    record.call.position = c.position;
    record.call.duration = c.duration;
    record.call.flags = c.flags;
    return record;
}

bool Loaded(const PluginLibrary& plugin) {
    if (!plugin.ok()) std::fprintf(stderr, "%s\n", plugin.error().c_str());
    return plugin.ok();
}

}  // namespace

int main() {
    const std::string hostDir = ProgramDirectory();
    PluginLibrary mixfade(hostDir + "mixfade.tra");
    if (!Loaded(mixfade)) return 1;
    for (const BitExactCase& c : CrossFadeBitExactCases()) {
        CaseFrames frames = FramesFor(c);
        TransitionRecord record = CaseRecord(hostDir, c, frames);
        if (mixfade.Call(TR_RENDER, &record) != 0) return 1;
        PrintDigest("mixfade", c, frames.in);
    }

    PluginLibrary glowfade(hostDir + "glowfade.tra");
    if (!Loaded(glowfade)) return 1;
    for (const LumaFadeBitExactCase& luma : LumaFadeBitExactCases()) {
        CaseFrames frames = FramesFor(luma.frame);
        TransitionRecord record = CaseRecord(hostDir, luma.frame, frames);
        HGLOBAL settings = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
        auto* bytes = static_cast<std::int8_t*>(GlobalLock(settings));
        bytes[0] = luma.lumaSource;
        bytes[1] = luma.fadeDirection;
        GlobalUnlock(settings);
        record.call.settings = settings;
        const std::int32_t result = glowfade.Call(TR_RENDER, &record);
        GlobalFree(settings);
        if (result != 0) return 1;
        PrintLumaFadeDigest(luma, frames.in);
    }
    return 0;
}
