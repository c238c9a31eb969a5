/*
 * Bounds payload sizes ahead of any write and resolves each (user, entity) pair to its track.
 */
#include "core/channel_writer.hpp"

#include "stream/format/compression.hpp"
#include "stream/format/descriptor.hpp"
#include "stream/format/payload_record.hpp"

namespace tamsil {

bool payload_fits(const Payload& payload) {
  const size_t size = payload.bytes.size();
  if (!payload.compress) return payload_body_fits(size);
  // The 32-bit test comes first, so the compression bound is computed only for sizes below 4 GiB.
  return uint64_t{size} < (uint64_t{1} << 32) && payload_body_fits(max_compressed_length(size));
}

Result<TrackHandle> ChannelWriter::track_for(TrackWriter& core, uint64_t user, uint64_t entity) {
  const UserEntity key{user, entity};
  // The handle comes back whichever core is passed, so a writer must stay with one core.
  if (last_ && last_->first == key) return last_->second;
  TrackHandle handle{};
  if (auto found = tracks_.find(key); found != tracks_.end()) {
    handle = found->second;
  } else {
    const DescriptorSpec spec = TAMSIL_TRY(
        DescriptorSpec::make_untyped(channel_->cls, channel_->prop, entity, user, channel_->slot));
    // A failure returns before tracks_ or last_ change, so the pair's next call registers again.
    handle = TAMSIL_TRY(core.register_track(spec));
    tracks_.emplace(key, handle);
  }
  last_.emplace(key, handle);
  return handle;
}

}  // namespace tamsil
