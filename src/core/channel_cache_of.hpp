// ChannelCache<T>: the channel cache of the channel whose records are of
// type T, with the slot size of the channel table and the record decoder of
// record_codecs.hpp. make_channel_cache<T>() builds it for the channel's own
// class and property names.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "core/channel_table.hpp"
#include "core/record_codecs.hpp"
#include "stream/replay/channel_cache.hpp"

namespace tamsil {

template <StoredRecord T>
struct RecordTraits {
  using Record = T;
  static constexpr uint16_t kSlotSize = channel_of<T>().slot;
  // Slots that are records stored as their own bytes, back to back: a run of
  // them decodes as one copy.
  static constexpr bool kSlotsAreRecords = kStoredAsIs<T> && kSlotSize == sizeof(T);
  static Status decode(std::span<const uint8_t> slot, T& out) {
    return decode_record_into(slot, out);
  }
};

template <StoredRecord T>
using ChannelCache = Cache<RecordTraits<T>>;

template <StoredRecord T>
ChannelCache<T> make_channel_cache() {
  return ChannelCache<T>(channel_of<T>().cls, channel_of<T>().prop);
}

}  // namespace tamsil
