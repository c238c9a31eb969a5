#include "core/merged_times.hpp"

#include <algorithm>
#include <vector>

namespace tamsil {

namespace {

struct Head {
  int64_t time;       // the list's next time, *at
  const int64_t* at;
  const int64_t* end;
};

// Keeps `out` free of repeats: the output ascends, so a repeat is always the
// last time written.
class UniqueOutput {
 public:
  explicit UniqueOutput(int64_t* out) : out_(out) {}
  void put(int64_t time) {
    if (count_ == 0 || out_[count_ - 1] != time) out_[count_++] = time;
  }
  size_t count() const { return count_; }

 private:
  int64_t* out_;
  size_t count_ = 0;
};

// A min-heap of heads by their next time, stored as in std::make_heap with
// the order reversed.
bool later(const Head& a, const Head& b) { return a.time > b.time; }

// Moves the head at the top down to its place after its next time grew.
void sift_down(std::vector<Head>& heap) {
  const size_t n = heap.size();
  size_t at = 0;
  for (;;) {
    const size_t left = 2 * at + 1;
    if (left >= n) return;
    size_t child = left;
    if (left + 1 < n && later(heap[left], heap[left + 1])) child = left + 1;
    if (!later(heap[at], heap[child])) return;
    std::swap(heap[at], heap[child]);
    at = child;
  }
}

}  // namespace

bool lists_ascend(std::span<const std::span<const int64_t>> lists) {
  for (const std::span<const int64_t> list : lists) {
    if (!std::is_sorted(list.begin(), list.end())) return false;
  }
  return true;
}

size_t merge_ascending_unique(std::span<const std::span<const int64_t>> lists, int64_t* out) {
  UniqueOutput output(out);
  std::vector<Head> heap;
  heap.reserve(lists.size());
  for (const std::span<const int64_t> list : lists) {
    if (!list.empty()) heap.push_back(Head{list.front(), list.data(), list.data() + list.size()});
  }
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    Head& top = heap.front();
    // Every time of the top list up to the smallest other head comes next.
    int64_t bound = INT64_MAX;
    if (heap.size() > 1) bound = heap[1].time;
    if (heap.size() > 2) bound = std::min(bound, heap[2].time);
    do {
      output.put(*top.at);
      ++top.at;
    } while (top.at != top.end && *top.at <= bound);
    if (top.at == top.end) {
      // The last head takes the empty one's place.
      top = heap.back();
      heap.pop_back();
    } else {
      top.time = *top.at;
    }
    if (!heap.empty()) sift_down(heap);
  }
  return output.count();
}

}  // namespace tamsil
