// merge_ascending_unique: the union of several ascending lists of time stamps,
// ascending and each value once, as sorting their concatenation and dropping
// repeats would give it, in one pass over the lists.
//
// The lists must each ascend (equal neighbours allowed); the caller checks
// that (lists_ascend) and sorts instead when one does not. The output needs
// room for the sum of the lists' lengths. A heap of the lists' heads costs
// O(log k) per time for k lists; a list whose next times all come before the
// other heads moves them out in one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tamsil {

// Whether every list ascends (each time at or above the one before).
bool lists_ascend(std::span<const std::span<const int64_t>> lists);

// Writes the union to `out` and returns its length.
size_t merge_ascending_unique(std::span<const std::span<const int64_t>> lists, int64_t* out);

}  // namespace tamsil
