// Messages of the stream library that more than one file produces.
#pragma once

#include <string_view>

namespace tamsil {

inline constexpr std::string_view kMismatchingParameters = "Mismatching parameters.";
inline constexpr std::string_view kRecordingCorrupt = "Recording corrupt";
inline constexpr std::string_view kSuppliedBufferTooSmall = "Supplied buffer too small";
inline constexpr std::string_view kPayloadTooLarge = "Payload too large";
inline constexpr std::string_view kMalformedCompressed = "Malformed compressed data";

}  // namespace tamsil
