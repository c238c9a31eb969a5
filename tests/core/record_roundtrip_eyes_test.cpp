// The round trip of the records of the pupil, blink and position-guide channels.
#include "core/record_roundtrip_cases.hpp"

namespace tamsil {
namespace {

using EyesRecords =
    ::testing::Types<PositionGuide, PupilSizeAbsolute, BlinkState, EntrancePupilData>;
INSTANTIATE_TYPED_TEST_SUITE_P(Eyes, RecordRoundTrip, EyesRecords);

}  // namespace
}  // namespace tamsil
