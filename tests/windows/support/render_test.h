#pragma once
// A fixture for the render tests of any plug-in: the plug-in loaded from the
// test program's directory with "ProgressIndicate" and "TestAbort" logged into
// fixture.log(), and call records over guarded images.

#include <gtest/gtest.h>

#include <cstdint>

#include "guarded_images.h"
#include "plugin_fixture.h"

class RenderTest : public ::testing::Test {
protected:
    explicit RenderTest(const char* plugin) : fixture(plugin) {}

    void SetUp() override {
        ASSERT_TRUE(fixture.plugin().ok()) << fixture.plugin().error();
        ASSERT_TRUE(fixture.callbacks().ok());
        fixture.AnswerRenderCallbacks();
    }

    TransitionRecord RecordFor(Images& images, std::int32_t rows, std::int32_t columns) {
        TransitionRecord record = MakeCallRecord(fixture.hostDir().c_str());
        record.call.inImage = images.in();
        record.call.outImage = images.out.data();
        record.call.rows = rows;
        record.call.columns = columns;
        return record;
    }

    PluginFixture fixture;
};
