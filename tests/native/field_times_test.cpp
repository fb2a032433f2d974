#include "field_times.h"

#include <gtest/gtest.h>

#include "iris_geometry.h"
#include "transition_record.h"

// The two ways the plug-ins time a frame's fields: the cross fade's and the
// dissolve's, and the iris's own (its odd rows are later only with both bits
// set; otherwise its even rows are, also on a frame that is not interlaced).
struct FieldTimesCase {
    const char* form;
    FieldTimes (*times)(std::int32_t position, std::int32_t duration, std::uint32_t flags);
    std::int32_t position, duration;
    std::uint32_t flags;
    float even, odd;
};

class FieldTimesTest : public ::testing::TestWithParam<FieldTimesCase> {};

TEST_P(FieldTimesTest, FormsEachFieldsTime) {
    const FieldTimesCase& c = GetParam();
    const FieldTimes times = c.times(c.position, c.duration, c.flags);
    EXPECT_EQ(times.evenRowTime, c.even) << c.form << " " << c.position << " / " << c.duration << " flags " << c.flags;
    EXPECT_EQ(times.oddRowTime, c.odd) << c.form << " " << c.position << " / " << c.duration << " flags " << c.flags;
}

constexpr std::uint32_t kBothBits = TRF_INTERLACED | TRF_FIELD_ORDER;

INSTANTIATE_TEST_SUITE_P(
    Flags, FieldTimesTest,
    ::testing::Values(
        FieldTimesCase{"cross", CrossFieldTimes, 3, 10, 0, 0.3f, 0.3f},
        FieldTimesCase{"cross", CrossFieldTimes, 3, 10, TRF_INTERLACED, 0.3f, 0.35f},
        FieldTimesCase{"cross", CrossFieldTimes, 3, 10, kBothBits, 0.35f, 0.3f},
        // The field-order bit means nothing without the interlace bit.
        FieldTimesCase{"cross", CrossFieldTimes, 3, 10, TRF_FIELD_ORDER, 0.3f, 0.3f},
        FieldTimesCase{"cross", CrossFieldTimes, 0, 4, kBothBits, 0.125f, 0.0f},
        // A transition of no frames stays at its start, whatever the position.
        FieldTimesCase{"cross", CrossFieldTimes, 5, 0, TRF_INTERLACED, 0.0f, 0.0f},
        FieldTimesCase{"cross", CrossFieldTimes, 0, 0, 0, 0.0f, 0.0f},
        FieldTimesCase{"cross", CrossFieldTimes, 5, -10, 0, -0.5f, -0.5f},
        FieldTimesCase{"iris", IrisFieldTimes, 3, 10, kBothBits, 0.3f, 0.35f},
        FieldTimesCase{"iris", IrisFieldTimes, 3, 10, TRF_INTERLACED, 0.35f, 0.3f},
        FieldTimesCase{"iris", IrisFieldTimes, 3, 10, 0, 0.35f, 0.3f},
        FieldTimesCase{"iris", IrisFieldTimes, 3, 10, TRF_FIELD_ORDER, 0.35f, 0.3f},
        // No duration: the start, for both fields.
        FieldTimesCase{"iris", IrisFieldTimes, 3, 0, TRF_INTERLACED, 0.0f, 0.0f},
        FieldTimesCase{"iris", IrisFieldTimes, 5, -10, 0, static_cast<float>(-5.5 / 10), -0.5f}));

TEST(FrameTimeTest, RoundsTheDoubleQuotientOnceToFloat) {
    EXPECT_EQ(FrameTime(9, 10, 0.0), static_cast<float>(0.9));
    EXPECT_EQ(FrameTime(9, 10, 0.5), static_cast<float>(0.95));
    EXPECT_EQ(FrameTime(1, 3, 0.0), static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(FrameTime(2147483647, 1, 0.5), static_cast<float>(2147483647.5));
}
