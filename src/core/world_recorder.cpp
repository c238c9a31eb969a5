/*
 * Turns each storing call into a record plus its payloads and hands both to the writer of the
 * record's channel, or goes straight to the core for generic and video data. Lengths and counts in
 * the records are taken from the spans passed in. The one core is shared by all these routes, so
 * their output ends up in the same stream.
 */
#include "core/world_recorder.hpp"

#include <bit>
#include <utility>

#include "stream/endian.hpp"
#include "stream/format/descriptor.hpp"
#include "stream/format/format_id.hpp"
#include "stream/messages.hpp"

namespace tamsil {

namespace {

// Expands to one writer per table entry, in table order. writer_of() picks a writer by channel
// index alone, so another order would send records to the wrong channel.
template <size_t... I>
std::array<ChannelWriter, kWellKnownChannelCount> make_writers(std::index_sequence<I...>) {
  return {ChannelWriter(well_known_channels()[I])...};
}

// The result borrows the caller's memory and is valid only as long as the vertices are.
std::span<const uint8_t> vertex_bytes(std::span<const Vector3f32> vertices) {
  // x, y, z as little-endian floats, 12 bytes a vertex: the vertices' own
  // bytes on the little-endian hosts this library is built for.
  static_assert(sizeof(Vector3f32) == 12 && std::endian::native == std::endian::little);
  return {reinterpret_cast<const uint8_t*>(vertices.data()), vertices.size_bytes()};
}

}  // namespace

WorldRecorder::WorldRecorder(std::unique_ptr<WriterCore> core)
    : core_(std::move(core)),
      writers_(make_writers(std::make_index_sequence<kWellKnownChannelCount>())) {
  // Tests the member, since the parameter is already empty after the move.
  TAMSIL_CHECK(core_ != nullptr, "world recorder without a writer core");
}

Result<std::unique_ptr<WorldRecorder>> WorldRecorder::create(std::unique_ptr<ByteSink> sink,
                                                             WriterProfile profile) {
  std::unique_ptr<WriterCore> core =
      TAMSIL_TRY(WriterCore::create(std::move(sink), profile, dialect_word()));
  return std::make_unique<WorldRecorder>(std::move(core));
}

Status WorldRecorder::entity_label(UserAtTime at, uint64_t entity, std::span<const uint8_t> label) {
  EntityLabelID record{};
  record.entity = entity;
  record.label_len = static_cast<uint32_t>(label.size());
  const Payload parts[] = {{0, label, false}};
  return record_with_payloads(at, record, parts);
}

Status WorldRecorder::image(UserAtTime at, const ImageDescriptor& descriptor,
                            std::span<const uint8_t> data) {
  // Works on a copy because the length is overwritten: a descriptor claiming 100 bytes with 64
  // bytes of data is stored as 64. The descriptor's track value serves as the payload index.
  ImageDescriptor record = descriptor;
  record.image_data_length = static_cast<uint32_t>(data.size());
  const Payload parts[] = {{descriptor.track, data, false}};
  return record_with_payloads(at, record, parts);
}

Status WorldRecorder::mesh_data(UserAtTime at, uint64_t mesh_id,
                                std::span<const Vector3f32> vertices,
                                std::span<const int32_t> indices) {
  // Vertices go under index 0 and indices under index 1, which keeps the two arrays apart within
  // one record. A single triangle gives payloads of 36 and 12 bytes, while the record counts
  // elements, 3 and 3.
  const Payload parts[] = {{0, vertex_bytes(vertices), true}, {1, as_le_bytes(indices), true}};
  MeshDataVorlin record{};
  record.mesh_id = mesh_id;
  record.num_vertices = static_cast<uint32_t>(vertices.size());
  record.num_indices = static_cast<uint32_t>(indices.size());
  return record_with_payloads(at, record, parts);
}

Result<TrackHandle> WorldRecorder::generic_descriptor(const Descriptor& request) {
  const DescriptorSpec spec = TAMSIL_TRY(DescriptorSpec::from_ffi(request));
  return core_->register_track(spec);
}

Status WorldRecorder::generic_data(TrackHandle handle, std::span<const int64_t> times,
                                   std::span<const uint8_t> data) {
  // Has to precede the remainder below, which would otherwise divide by zero.
  if (times.empty()) return ok_status();
  // With 3 times, 24 bytes pass as 8 per sample and 25 are refused. The division says nothing
  // about the track's own element size, which is left to the core.
  if (data.size() % times.size() != 0) return Error::message(std::string(kMismatchingParameters));
  return core_->push_samples(handle, times, data);
}

// Bypasses writers_: the video recorder keeps its own track handles and uses the core directly.
Status WorldRecorder::video_frame(uint64_t user_id, const VideoFrameDescriptor& frame,
                                  std::span<const uint8_t> packet) {
  return videos_.record(*core_, user_id, frame, packet);
}

}  // namespace tamsil
