// The round trip of the records of the gaze-ray, device-time and convergence channels.
#include "core/record_roundtrip_cases.hpp"

namespace tamsil {
namespace {

using GazeRecords =
    ::testing::Types<CombinedGaze, BinocularGaze, EyeTrackerDeviceTimestamp, ConvergenceDistance>;
INSTANTIATE_TYPED_TEST_SUITE_P(Gaze, RecordRoundTrip, GazeRecords);

}  // namespace
}  // namespace tamsil
