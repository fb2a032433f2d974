// What every plug-in answers alike, through ENTRYPOINT: describe gives its
// texts and its icon, about shows its box, a render without one of the two
// images draws nothing, only the cross fade and the dissolve need two
// sources, and a describe without memory shows its warning. One table of the
// five plug-ins.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_probe.h"
#include "import_patch.h"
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
    const char* describeFailureCaption;
    // The settings a render would draw with; none when the plug-in makes its own or keeps none.
    std::vector<std::uint8_t> (*settings)();
    bool needsTwoSources;  // renders only with a sourceCount of 2 or more
};

const PluginCase kPlugins[] = {
    {"iris", "iris", "This is an iris transition.", "Iris transition", "Iris Transition.\n\n", "KERVO Library", IrisCircle, false},
    {"greymatte", "Black To White",
     "This transition uses a greyscale image to control the fade from the in image to the out image.",
     "Black to White", "Transition using greyscale image.\n", "KERVO Library", NoSettings, false},
    {"glowfade", "Luminance Fade",
     "This transition will do a smooth fade from one image to the next, using luminance levels to control fading "
     "in some area before others.",
     "Luminance transition", "Luminance transition.\n", "KERVO Library", GlowfadeDefaults, false},
    {"mixfade", "Cross Fade", "This transition will do a smooth fade from one image to the next.",
     "Cross Fade transition", "Crossfade transition.\n", "Cross Fade Transition", NoSettings, true},
    {"scatter", "scatter", "This transition will do a smooth fade from one image to the next.",
     "scatter transition", "scatter transition.\n", "scatter Transition", ScatterHalfway, true},
};

class PluginContractTest : public RenderTest, public ::testing::WithParamInterface<PluginCase> {
protected:
    PluginContractTest() : RenderTest((std::string(GetParam().folder) + ".tra").c_str()) {}

    // A record over images, at position 5 of 10, with the case's settings kept
    // until the test ends (NULL when it has none).
    TransitionRecord CaseRecord(Images& images) {
        if (!settingsMade_) {
            const std::vector<std::uint8_t> bytes = GetParam().settings();
            settings_ = bytes.empty() ? nullptr : Block(bytes);
            settingsMade_ = true;
        }
        TransitionRecord record = RecordFor(images, 10, 10);
        record.call.settings = settings_;
        record.call.position = 5;
        record.call.duration = 10;
        return record;
    }
    // Takes into the test's keeping a block the plug-in made for the record,
    // which must be left unlocked.
    void KeepWhatThePluginMade(const TransitionRecord& record) {
        const HGLOBAL block = static_cast<HGLOBAL>(record.call.settings);
        if (block == nullptr) return;
        if (block != settings_) Keep(block);
        EXPECT_EQ(LockCount(block), 0u);
    }

private:
    bool settingsMade_ = false;
    HGLOBAL settings_ = nullptr;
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

// GlobalAlloc that always fails, for the plug-in's import table.
HGLOBAL WINAPI FailingGlobalAlloc(UINT, SIZE_T) { return nullptr; }

TEST_P(PluginContractTest, DescribeWithoutMemoryShowsItsWarningWithoutOwner) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    ImportPatch patch(fixture.plugin().module(), "KERNEL32.dll", "GlobalAlloc",
                      reinterpret_cast<void*>(&FailingGlobalAlloc));
    ASSERT_TRUE(patch.ok());
    // The record names an owner window, which the describe box must not take.
    TestOwnerWindow owner;
    TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
    record.call.ownerWindow = owner.handle();
    EXPECT_EQ(CallExpectingWarning(fixture, TR_DESCRIBE, record, "Not enough Ram to complete this operation.",
                                   GetParam().describeFailureCaption, nullptr),
              1);
}

TEST_P(PluginContractTest, MissingImagesAreNotRendered) {
    constexpr std::uint32_t kFlags = TRF_INTERLACED | TRF_FIELD_ORDER;
    Images images(10, 10);
    for (const bool inMissing : {true, false}) {
        TransitionRecord record = CaseRecord(images);
        record.call.flags = kFlags;
        if (inMissing)
            record.call.inImage = nullptr;
        else
            record.call.outImage = nullptr;
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0) << (inMissing ? "no In image" : "no Out image");
        EXPECT_EQ(record.call.flags, kFlags) << "not marked rendered";
        KeepWhatThePluginMade(record);
    }
    EXPECT_EQ(images.inBuffer, images.original);
    EXPECT_TRUE(fixture.log().progress.empty());
    EXPECT_EQ(fixture.log().abortCalls, 0);
}

TEST_P(PluginContractTest, FewerThanTwoSourcesStopOnlyThosePluginsThatNeedTwo) {
    for (const std::int32_t sources : {1, 0, -1, static_cast<std::int32_t>(0x80000000)}) {
        Images images(10, 10);
        TransitionRecord record = CaseRecord(images);
        record.call.sourceCount = sources;
        fixture.log() = CallLog{};
        EXPECT_EQ(fixture.Call(TR_RENDER, record), 0) << sources << " sources";
        KeepWhatThePluginMade(record);
        if (GetParam().needsTwoSources) {
            EXPECT_EQ(record.call.flags, 0u) << sources << " sources";
            EXPECT_EQ(images.inBuffer, images.original) << sources << " sources";
            EXPECT_TRUE(fixture.log().progress.empty()) << sources << " sources";
        } else {
            EXPECT_EQ(record.call.flags, TRF_RENDERED) << sources << " sources";
            EXPECT_NE(images.inBuffer, images.original) << sources << " sources: the frame is drawn";
            EXPECT_TRUE(images.GuardsIntact()) << sources << " sources";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FivePlugins, PluginContractTest, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<PluginCase>& info) { return info.param.folder; });

}  // namespace
