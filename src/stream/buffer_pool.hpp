// BufferPool<T>: vectors kept for reuse, keyed by their length.
//
// take(L) hands out the vector given back last under key L, with whatever its
// previous user left in it, or a new vector of L default elements. give_back
// files a vector under its current length and keeps its capacity, so a body
// emptied to length 0 comes back from take(0) empty but with its room.
// Stacks are never trimmed; a vector that is not given back (an operation
// that failed drops its vectors) is simply freed. A pool belongs to one owner
// and is used from one thread at a time.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tamsil {

template <class T>
class BufferPool {
 public:
  std::vector<T> take(size_t length) {
    auto found = stacks_.find(length);
    if (found == stacks_.end() || found->second.empty()) return std::vector<T>(length);
    std::vector<T> vector = std::move(found->second.back());
    found->second.pop_back();
    return vector;
  }

  void give_back(std::vector<T>&& vector) {
    std::vector<T> kept = std::move(vector);
    const size_t length = kept.size();
    stacks_[length].push_back(std::move(kept));
  }

  // The number of vectors kept under `length`.
  size_t kept(size_t length) const {
    auto found = stacks_.find(length);
    return found == stacks_.end() ? 0 : found->second.size();
  }

 private:
  std::unordered_map<size_t, std::vector<std::vector<T>>> stacks_;
};

}  // namespace tamsil
