// The about and describe-failure boxes, read off the screen's window tree.

#include <gtest/gtest.h>

#include <cstring>

#include "import_patch.h"
#include "message_box_watch.h"
#include "plugin_fixture.h"

namespace {

// GlobalAlloc that fails on one chosen call and works otherwise.
int allocCalls = 0;
// Counted from 1, so 0 would let every call through. The test sets it together with allocCalls
// before each describe.
int failOnCall = 0;
HGLOBAL WINAPI FailingGlobalAlloc(UINT flags, SIZE_T bytes) {
    if (++allocCalls == failOnCall) return nullptr;
    // Reaches the real function, because the patch changes the plug-in's import table and not the
    // test's.
    return GlobalAlloc(flags, bytes);
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no box is waited for without a
        // display.
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
    }
    PluginFixture fixture{"mixfade.tra"};
};

struct FailureCase {
    // The numbers follow the order in which describe allocates, so a change in that order changes
    // the cases.
    int failingAllocation;  // 1 name, 2 description, 3 icon
};

class DescribeFailureTest : public MessageBoxTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DescribeFailureTest, ShowsTheWarningAndKeepsWhatWasWritten) {
    ImportPatch patch(fixture.plugin().module(), "KERNEL32.dll", "GlobalAlloc",
                      reinterpret_cast<void*>(&FailingGlobalAlloc));
    ASSERT_TRUE(patch.ok());
    allocCalls = 0;
    failOnCall = GetParam().failingAllocation;

    TransitionRecord record;
    // Fills the record with a known pattern, so a field that describe never wrote can be told from
    // one set to zero.
    std::memset(&record, 0xCD, sizeof record);
    EXPECT_EQ(CallExpectingWarning(fixture, TR_DESCRIBE, record, "Not enough Ram to complete this operation.",
                                   "Cross Fade Transition", nullptr),
              1);

    const TransitionDescribeView& view = record.describe;
    const void* untouched;
    // The same byte in pointer width, to compare with pointer fields that were not written.
    std::memset(&untouched, 0xCD, sizeof untouched);
    // Both are set in all three cases, so they are written before the first allocation.
    EXPECT_EQ(view.infoVersion, 2u);
    EXPECT_EQ(view.infoKind, 2u);
    switch (failOnCall) {
        case 1:
            EXPECT_EQ(view.name, untouched);
            EXPECT_EQ(view.infoA, 0xCDCDCDCDu);
            break;
        case 2:
            EXPECT_STREQ(view.name, "Cross Fade");
            EXPECT_EQ(view.description, untouched);
            EXPECT_EQ(view.infoA, 0xCDCDCDCDu);
            break;
        // Only the icon failed: the count already says 1 while the pointer still holds the
        // pattern.
        default:
            EXPECT_STREQ(view.description, "This transition will do a smooth fade from one image to the next.");
            EXPECT_EQ(view.infoA, 1u);
            EXPECT_EQ(view.infoC, 2u);
            EXPECT_EQ(view.iconCount, 1u);
            EXPECT_EQ(view.icons[0], untouched);  // as the host left it
            break;
    }
    // What was allocated stays pending and goes with the next call.
    fixture.Call(TR_RELEASE, record);
}

INSTANTIATE_TEST_SUITE_P(Allocations, DescribeFailureTest,
                         ::testing::Values(FailureCase{1}, FailureCase{2}, FailureCase{3}));

}  // namespace
