// What every plug-in answers alike, through ENTRYPOINT: describe gives its
// texts and its icon, about shows its box, and a render without one of the
// two images draws nothing. One table of the five plug-ins.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keyframe_block.h"
#include "message_box_watch.h"
#include "render_test.h"

namespace {

std::vector<std::uint8_t> NoSettings() { return {}; }

// A circle of radius 50 around the centre: a render would draw it.
std::vector<std::uint8_t> IrisCircle() {
    std::vector<WrittenParameter> parameters(6, {FloatKey(0, 0), FloatKey(1000, 0)});
    parameters[2] = {FloatKey(0, 50), FloatKey(1000, 50)};
    return WriteKeyframeBlock(parameters);
}

std::vector<std::uint8_t> ScatterHalfway() { return WriteKeyframeBlock({{IntegerKey(0, 128), IntegerKey(1000, 128)}}); }

std::vector<std::uint8_t> GlowfadeDefaults() { return {0, 1, 0, 0}; }

struct PluginCase {
    const char* folder;  // the plug-in's source folder and library name
    const char* name;
    const char* description;
    const char* aboutCaption;
    const char* aboutText;  // before the credit line
    // The settings a render would draw with; none when the plug-in makes its own or keeps none.
    std::vector<std::uint8_t> (*settings)();
};

const PluginCase kPlugins[] = {
    {"iris", "iris", "This is an iris transition.", "Iris transition", "Iris Transition.\n\n", IrisCircle},
    {"greymatte", "Black To White",
     "This transition uses a greyscale image to control the fade from the in image to the out image.",
     "Black to White", "Transition using greyscale image.\n", NoSettings},
    {"glowfade", "Luminance Fade",
     "This transition will do a smooth fade from one image to the next, using luminance levels to control fading "
     "in some area before others.",
     "Luminance transition", "Luminance transition.\n", GlowfadeDefaults},
    {"mixfade", "Cross Fade", "This transition will do a smooth fade from one image to the next.",
     "Cross Fade transition", "Crossfade transition.\n", NoSettings},
    {"scatter", "scatter", "This transition will do a smooth fade from one image to the next.",
     "scatter transition", "scatter transition.\n", ScatterHalfway},
};

class PluginContractTest : public RenderTest, public ::testing::WithParamInterface<PluginCase> {
protected:
    PluginContractTest() : RenderTest((std::string(GetParam().folder) + ".tra").c_str()) {}
};

TEST_P(PluginContractTest, DescribeGivesTheTextsAndTheIcon) {
    const PluginCase& c = GetParam();
    TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
    ASSERT_EQ(fixture.Call(TR_DESCRIBE, record), 0);
    EXPECT_STREQ(record.describe.name, c.name);
    EXPECT_STREQ(record.describe.description, c.description);
    ASSERT_EQ(record.describe.iconCount, 1u);
    ASSERT_NE(record.describe.icons[0], nullptr);
    const std::vector<std::uint8_t> icon = IconPixelsFromSource(c.folder);
    ASSERT_EQ(icon.size(), kIconPixelBytes);
    EXPECT_EQ(std::memcmp(record.describe.icons[0], icon.data(), icon.size()), 0) << "the icon's pixels";
    fixture.Call(TR_RELEASE, record);
}

TEST_P(PluginContractTest, AboutShowsTheTextWithoutIconOrOwner) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    ExpectAboutBox(fixture, GetParam().aboutCaption, GetParam().aboutText);
}

TEST_P(PluginContractTest, MissingImagesAreNotRendered) {
    const std::vector<std::uint8_t> settings = GetParam().settings();
    const HGLOBAL block = settings.empty() ? nullptr : Block(settings);
    constexpr std::uint32_t kFlags = TRF_INTERLACED | TRF_FIELD_ORDER;
    Images images(10, 10);
    for (const bool inMissing : {true, false}) {
        TransitionRecord record = RecordFor(images, 10, 10);
        record.call.settings = block;
        record.call.position = 5;
        record.call.duration = 10;
        record.call.flags = kFlags;
        if (inMissing)
            record.call.inImage = nullptr;
        else
            record.call.outImage = nullptr;
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0) << (inMissing ? "no In image" : "no Out image");
        EXPECT_EQ(record.call.flags, kFlags) << "not marked rendered";
        // A plug-in that makes its own settings may have made them; they stay unlocked.
        const HGLOBAL kept = static_cast<HGLOBAL>(record.call.settings);
        if (kept != nullptr) {
            if (kept != block) Keep(kept);
            EXPECT_EQ(LockCount(kept), 0u);
        }
    }
    EXPECT_EQ(images.inBuffer, images.original);
    EXPECT_TRUE(fixture.log().progress.empty());
    EXPECT_EQ(fixture.log().abortCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(FivePlugins, PluginContractTest, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<PluginCase>& info) { return info.param.folder; });

}  // namespace
