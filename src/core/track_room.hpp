// TrackRoom: the room at the end of a cached track whose slots are its
// records (kSlotsAreRecords), which a reader offers a reading pass so that an
// array record decompresses straight into the track (replay_item.hpp). A
// record stored as its own bytes needs no decoding, so its bytes can land
// where the track keeps them.
//
// aim() points the room at one track. times(n) and data(n) make room for n
// more samples, growing the arrays as appending would; placed(n) counts them.
// Until then the track's size, and so everything a query sees, is unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/replay/channel_cache.hpp"
#include "stream/replay/replay_item.hpp"

namespace tamsil {

class TrackRoom final : public SampleRoom {
 public:
  template <class Rec>
  void aim(CachedTrack<Rec>& track) {
    track_ = &track;
    ops_ = &kOps<Rec>;
  }

  int64_t* times(size_t count) override { return ops_->times(track_, count); }
  uint8_t* data(size_t count) override { return ops_->data(track_, count); }
  void placed(size_t count) override { ops_->placed(track_, count); }

 private:
  struct Ops {
    int64_t* (*times)(void* track, size_t count);
    uint8_t* (*data)(void* track, size_t count);
    void (*placed)(void* track, size_t count);
  };

  template <class Rec>
  static CachedTrack<Rec>& of(void* track) {
    return *static_cast<CachedTrack<Rec>*>(track);
  }

  template <class Rec>
  static constexpr Ops kOps{
      [](void* track, size_t count) {
        auto& times = of<Rec>(track).times;
        times.reserve_more(count);
        return times.data() + times.size();
      },
      [](void* track, size_t count) {
        auto& records = of<Rec>(track).records;
        records.reserve_more(count);
        return reinterpret_cast<uint8_t*>(records.data() + records.size());
      },
      [](void* track, size_t count) {
        CachedTrack<Rec>& cached = of<Rec>(track);
        TAMSIL_CHECK(cached.times.size() == cached.records.size(),
                     "cached track with unequal times and records");
        cached.times.resize_for_overwrite(cached.times.size() + count);
        cached.records.resize_for_overwrite(cached.records.size() + count);
      },
  };

  void* track_ = nullptr;
  const Ops* ops_ = nullptr;
};

}  // namespace tamsil
