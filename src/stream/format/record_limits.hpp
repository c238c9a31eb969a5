// Size limits that keep every record this library writes readable by its own
// readers, which refuse a stored compressed array above 32 MiB.
//
// Snappy's bound of 28,760,915 input bytes is exactly 32 MiB, so an array that
// compresses at most that many bytes always stays within the limit, however
// badly its content compresses. Writers split larger inputs over several
// records, never inside an element.
#pragma once

#include <cstddef>

namespace tamsil {

// The largest stored compressed array a reader accepts.
inline constexpr size_t kMaxStoredArray = 0x2000000;  // 33,554,432
// The largest input of one compressed array.
inline constexpr size_t kMaxArrayInput = 28'760'915;
// The most samples of one array or block record (8-byte times and keys).
inline constexpr size_t kMaxSamplesPerRecord = kMaxArrayInput / 8;  // 3,595,114
// The most DescriptorRecords (96 bytes each) of one descriptors record.
inline constexpr size_t kMaxDescriptorsPerRecord = kMaxArrayInput / 96;  // 299,592
// The most DescriptorRecords a reader accepts in one descriptors record, as
// readers always have (writers of other origins may have written up to this).
inline constexpr size_t kMaxDescriptorsRead = 0x100000;  // 1,048,576

}  // namespace tamsil
