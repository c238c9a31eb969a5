// WorldRecorder: the XR-level recorder behind a WorldWriter handle.
//
// It owns the WriterCore and one ChannelWriter per well-known channel, in the
// channel table's order, and turns each storing call into samples of those
// channels: the user and the record's entity pick the track (registered on
// first use), the record becomes one slot-sized element, and the element waits
// in the core until its profile writes it. Nothing reaches the sink from a
// storing call but track descriptions and payloads.
//
// - record() stores one record of a channel that has no payload; record_each()
//   stores a slice in order, stopping at the first failure (the elements
//   before it stay recorded).
// - entity_label(), image() and mesh_data() write their payload records at
//   once and push the fixed element only after them, so a failed payload
//   leaves no element without its payload. A payload that may not fit a
//   payload record (a label or image of 4 GiB or more, mesh arrays whose
//   compression could reach that) is refused with "Payload too large" before
//   anything is registered or written. The stored lengths (label_len, image_data_length,
//   num_vertices, num_indices) are the real byte and element counts.
// - generic_descriptor() registers a new track on every call; generic_data()
//   pushes one sample per time stamp, all or nothing.
// Time stamps never go back on a track (writer_core.hpp): a call whose time
// is earlier than the latest one stored on its track stores nothing.
// - video_frame(): see video_recorder.hpp.
//
// Calls must come from one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "common/result.hpp"
#include "core/channel_table.hpp"
#include "core/channel_writer.hpp"
#include "core/record_codecs.hpp"
#include "core/video_recorder.hpp"
#include "core/writer_core.hpp"
#include "tamsil.h"

namespace tamsil {

// Whether the records of channel `id` are stored without a payload beside
// them by record() and record_each().
constexpr bool stored_alone(ChannelId id) {
  return index_of(id) < kWellKnownChannelCount && id != ChannelId::EntityLabel &&
         id != ChannelId::ImageFrame && id != ChannelId::MeshData;
}

template <class T>
concept PlainRecord = StoredRecord<T> && stored_alone(RecordCodec<T>::kChannel);

class WorldRecorder {
 public:
  explicit WorldRecorder(std::unique_ptr<WriterCore> core);

  // A recorder over a new core that writes into `sink` with `profile`, its
  // stream headed by the data layer's word ("TMSL" 4.0.0). Fails, with the
  // sink closed, when the header cannot be written.
  static Result<std::unique_ptr<WorldRecorder>> create(std::unique_ptr<ByteSink> sink,
                                                       WriterProfile profile);

  template <PlainRecord T>
  Status record(UserAtTime at, const T& record) {
    return writer_of<T>().store(*core_, at, record);
  }

  template <PlainRecord T>
  Status record_each(UserAtTime at, std::span<const T> records) {
    for (const T& one : records) TAMSIL_TRY(record(at, one));
    return ok_status();
  }

  // `label` is the label's bytes with its terminating NUL.
  Status entity_label(UserAtTime at, uint64_t entity, std::span<const uint8_t> label);
  Status image(UserAtTime at, const ImageDescriptor& descriptor, std::span<const uint8_t> data);
  Status mesh_data(UserAtTime at, uint64_t mesh_id, std::span<const Vector3f32> vertices,
                   std::span<const int32_t> indices);

  Result<TrackHandle> generic_descriptor(const Descriptor& request);
  // Empty `times` stores nothing. "Mismatching parameters." when `data` is
  // not times.size() elements of one size, or that size is not the track's.
  Status generic_data(TrackHandle handle, std::span<const int64_t> times,
                      std::span<const uint8_t> data);

  Status video_frame(uint64_t user_id, const VideoFrameDescriptor& frame,
                     std::span<const uint8_t> packet);

  Status handle_io() { return core_->process_events(); }
  Status flush() { return core_->flush(); }
  // The core's final sequence (writer_core.hpp); the recorder is not used
  // afterwards.
  Status close() { return core_->close(); }

 private:
  template <StoredRecord T>
  ChannelWriter& writer_of() {
    return writers_[index_of(RecordCodec<T>::kChannel)];
  }

  template <StoredRecord T>
  Status record_with_payloads(UserAtTime at, const T& record, std::span<const Payload> payloads) {
    (void)TAMSIL_TRY(writer_of<T>().write_with_payloads(*core_, at, record, payloads));
    return ok_status();
  }

  std::unique_ptr<WriterCore> core_;
  std::array<ChannelWriter, kWellKnownChannelCount> writers_;
  VideoRecorder videos_;
};

}  // namespace tamsil
