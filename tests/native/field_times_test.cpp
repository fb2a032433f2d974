#include "field_times.h"

#include <gtest/gtest.h>

#include "transition_record.h"

struct FieldTimesCase {
    std::int32_t position, duration;
    std::uint32_t flags;
    float even, odd;
};

class CrossFieldTimesTest : public ::testing::TestWithParam<FieldTimesCase> {};

TEST_P(CrossFieldTimesTest, FormsEachFieldsTime) {
    const FieldTimesCase& c = GetParam();
    const FieldTimes times = CrossFieldTimes(c.position, c.duration, c.flags);
    EXPECT_EQ(times.evenRowTime, c.even);
    EXPECT_EQ(times.oddRowTime, c.odd);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CrossFieldTimesTest,
    ::testing::Values(
        FieldTimesCase{3, 10, 0, 0.3f, 0.3f},
        FieldTimesCase{3, 10, TRF_INTERLACED, 0.3f, 0.35f},
        FieldTimesCase{3, 10, TRF_INTERLACED | TRF_FIELD_ORDER, 0.35f, 0.3f},
        // The field-order bit means nothing without the interlace bit.
        FieldTimesCase{3, 10, TRF_FIELD_ORDER, 0.3f, 0.3f},
        FieldTimesCase{0, 4, TRF_INTERLACED | TRF_FIELD_ORDER, 0.125f, 0.0f},
        // A transition of no frames stays at its start, whatever the position.
        FieldTimesCase{5, 0, TRF_INTERLACED, 0.0f, 0.0f},
        FieldTimesCase{0, 0, 0, 0.0f, 0.0f},
        FieldTimesCase{5, -10, 0, -0.5f, -0.5f}));

TEST(FrameTimeTest, RoundsTheDoubleQuotientOnceToFloat) {
    EXPECT_EQ(FrameTime(9, 10, 0.0), static_cast<float>(0.9));
    EXPECT_EQ(FrameTime(9, 10, 0.5), static_cast<float>(0.95));
    EXPECT_EQ(FrameTime(1, 3, 0.0), static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(FrameTime(2147483647, 1, 0.5), static_cast<float>(2147483647.5));
}
