// Versions of the stream format (2.0.0) and of the data layer (4.0.0).
//
// The library's own versions carry the build number parsed from the build's
// hexadecimal text ("1234", that is 4660); versions decoded from a stream
// header carry build 0. Compatibility compares major components only.
#pragma once

#include <cstdint>

#include "tamsil.h"

namespace tamsil {

// A version of this build: build number from the build text.
Version version_new(uint8_t major, uint8_t minor, uint8_t patch);

// A version read from a header: build 0.
Version version_from_header(uint8_t major, uint8_t minor, uint8_t patch);

Version stream_format_version();  // 2.0.0
Version dialect_version();        // 4.0.0

inline bool major_equals(const Version& a, const Version& b) { return a.major == b.major; }

}  // namespace tamsil
