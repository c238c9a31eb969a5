// HandleTable<Value>: a value per track handle, for the handles of a
// recording, which a writer numbers 1, 2, 3 ... as it describes the tracks.
//
// The table is an array of slots, a power of two in number and at least as
// many as the values, and a handle's slot is its id modulo that number: the
// handles of a recording fill the slots in the order of their ids, so a run
// of descriptions or of lookups reads the array in sequence instead of
// jumping through it, however many tracks there are. A handle whose slot
// holds another handle (one of another size with the same id, ids further
// apart than the slots) is kept in a hash map beside the slots. When the
// values outnumber the slots, the slots double and every value is filed
// again.
//
// Pointers to values are valid until the next try_emplace. std::bad_alloc
// from a growth leaves the table as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stream/track_handle.hpp"
#include "tamsil.h"

namespace tamsil {

template <class Value>
class HandleTable {
 public:
  size_t size() const { return size_; }

  Value* find(const TrackHandle& handle) {
    return const_cast<Value*>(std::as_const(*this).find(handle));
  }
  const Value* find(const TrackHandle& handle) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[handle.id & (slots_.size() - 1)];
    if (slot.used && slot.handle == handle) return &slot.value;
    if (others_.empty()) return nullptr;
    const auto found = others_.find(handle);
    return found == others_.end() ? nullptr : &found->second;
  }

  // The handle's value, filed as `value` when it had none; whether it was
  // filed now.
  std::pair<Value*, bool> try_emplace(const TrackHandle& handle, const Value& value) {
    if (Value* present = find(handle)) return {present, false};
    if (size_ + 1 > slots_.size()) grow();
    Value* filed = file(slots_, others_, handle, value);
    ++size_;
    return {filed, true};
  }

 private:
  static constexpr size_t kFirstSlots = 256;

  struct Slot {
    TrackHandle handle{};
    bool used = false;
    Value value{};
  };
  using Others = std::unordered_map<TrackHandle, Value, TrackHandleHash>;

  static Value* file(std::vector<Slot>& slots, Others& others, const TrackHandle& handle,
                     const Value& value) {
    Slot& slot = slots[handle.id & (slots.size() - 1)];
    if (!slot.used) {
      slot = Slot{handle, true, value};
      return &slot.value;
    }
    return &others.try_emplace(handle, value).first->second;
  }

  void grow() {
    std::vector<Slot> slots(slots_.empty() ? kFirstSlots : 2 * slots_.size());
    Others others;
    for (const Slot& slot : slots_) {
      if (slot.used) file(slots, others, slot.handle, slot.value);
    }
    for (const auto& [handle, value] : others_) file(slots, others, handle, value);
    slots_.swap(slots);
    others_.swap(others);
  }

  std::vector<Slot> slots_;  // empty, or a power of two in number
  Others others_;
  size_t size_ = 0;
};

}  // namespace tamsil
