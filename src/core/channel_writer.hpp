// ChannelWriter: the recorder's writer of one well-known channel.
//
// It keeps the track of every (user, entity) pair it has seen and a scratch
// slot for encoding. write() encodes the record first, so that a record the
// encoding refuses (an enumeration value without a variant: "Mismatching
// parameters.") leaves nothing behind, not even the description of a new
// track; then it finds or registers the pair's track and pushes the sample.
// write_with_payloads() writes the record's payload records between the
// registration and the sample, so that a failed payload leaves no sample
// without it; payloads too large for a payload record are refused with
// "Payload too large" before anything is registered or written.
//
// Once the pair's track exists nothing here allocates: the scratch slot is a
// member and the lookup is one hash probe, or none when the pair is the one
// of the previous sample (the core's pending vectors grow only beyond their
// earlier size).
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "common/result.hpp"
#include "core/channel_table.hpp"
#include "core/record_codecs.hpp"
#include "core/track_writer.hpp"
#include "core/user_entity.hpp"
#include "stream/messages.hpp"
#include "tamsil.h"

namespace tamsil {

// One payload record beside a sample: its index, its bytes, and whether it is
// stored compressed.
struct Payload {
  uint8_t index;
  std::span<const uint8_t> bytes;
  bool compress;
};

// Whether `payload` fits one payload record: raw, or compressed into at most
// its compression bound.
bool payload_fits(const Payload& payload);

class ChannelWriter {
 public:
  explicit ChannelWriter(const Channel& channel) : channel_(&channel) {}

  const Channel& channel() const { return *channel_; }

  // `record` encoded into the scratch slot: a view of the channel's slot
  // size, valid until the next encode on this writer.
  template <StoredRecord T>
  Result<std::span<const uint8_t>> encode(const T& record) {
    TAMSIL_CHECK(RecordCodec<T>::kChannel == channel_->id, "channel writer: foreign record");
    const std::span<uint8_t> slot = std::span<uint8_t>(scratch_).first(channel_->slot);
    TAMSIL_TRY(encode_record(record, slot));
    return std::span<const uint8_t>(slot);
  }

  // The track of (user, entity), registered with `core` on first use; an
  // error of the registration is returned and nothing is kept.
  Result<TrackHandle> track_for(TrackWriter& core, uint64_t user, uint64_t entity);

  // Encodes `record`, then pushes it on the track of (user, the record's
  // entity) at `time`.
  template <StoredRecord T>
  Result<TrackHandle> write(TrackWriter& core, UserAtTime at, const T& record) {
    const std::span<const uint8_t> slot = TAMSIL_TRY(encode(record));
    const TrackHandle handle = TAMSIL_TRY(track_for(core, at.user_id, track_entity_id(record)));
    TAMSIL_TRY(core.push_sample(handle, at.time, slot));
    return handle;
  }

  // write() without the handle: the recorder's path for every sample, which
  // passes no Result of a value on and looks the track up only when the pair
  // differs from the previous sample's. Given the core's own type, the push
  // is a direct call that can be inlined.
  template <std::derived_from<TrackWriter> Core, StoredRecord T>
  Status store(Core& core, UserAtTime at, const T& record) {
    TAMSIL_CHECK(RecordCodec<T>::kChannel == channel_->id, "channel writer: foreign record");
    const std::span<uint8_t> slot = std::span<uint8_t>(scratch_).first(channel_->slot);
    TAMSIL_TRY(encode_record(record, slot));
    const UserEntity key{at.user_id, track_entity_id(record)};
    if (last_ && last_->first == key) return core.push_sample(last_->second, at.time, slot);
    const TrackHandle handle = TAMSIL_TRY(track_for(core, key.user, key.entity));
    return core.push_sample(handle, at.time, slot);
  }

  // As write(), with `payloads` written in order (TrackWriter::write_record_now
  // at the sample's track and time) before the sample is pushed.
  template <StoredRecord T>
  Result<TrackHandle> write_with_payloads(TrackWriter& core, UserAtTime at, const T& record,
                                          std::span<const Payload> payloads) {
    for (const Payload& payload : payloads) {
      if (!payload_fits(payload)) return Error::message(std::string(kPayloadTooLarge));
    }
    const std::span<const uint8_t> slot = TAMSIL_TRY(encode(record));
    const TrackHandle handle = TAMSIL_TRY(track_for(core, at.user_id, track_entity_id(record)));
    for (const Payload& payload : payloads) {
      TAMSIL_TRY(
          core.write_record_now(handle, at.time, payload.index, payload.bytes, payload.compress));
    }
    TAMSIL_TRY(core.push_sample(handle, at.time, slot));
    return handle;
  }

 private:
  const Channel* channel_;
  std::unordered_map<UserEntity, TrackHandle, UserEntityHash> tracks_;
  // The pair asked for last and its track: a user's samples of one entity
  // come one after the other, and then need no hash lookup.
  std::optional<std::pair<UserEntity, TrackHandle>> last_;
  std::array<uint8_t, kMaxSlot> scratch_{};
};

}  // namespace tamsil
