// Fuzz target: the record decoders, one per input, chosen by its first byte.
//
//  - every stored element type: a record decoded from the bytes must encode
//    into its slot and decode from there to a record of the same stored form;
//  - the 5-byte record header and the 96-byte track description: what
//    decodes must encode back to the same bytes (the description's two
//    reserved bytes excepted, which a writer zeroes);
//  - a stored compressed array: it loads exactly when Snappy itself finds the
//    bytes valid, of the stated length and within the format's size limit,
//    and then holds what Snappy decompresses;
//  - a record stream: the bytes after a valid stream header are read by a
//    replay from memory, which hands its items to a handler and then answers
//    the counts, sample copies and payload reads of every track it indexed.
#include <snappy.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "core/record_codecs.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_source.hpp"
#include "stream/format/compressed_array.hpp"
#include "stream/format/descriptor.hpp"
#include "stream/format/format_id.hpp"
#include "stream/format/record_header.hpp"
#include "stream/format/record_limits.hpp"
#include "stream/replay/replay_item.hpp"
#include "stream/replay/single_replay.hpp"
#include "support/findings.hpp"
#include "support/memory_bound.hpp"
#include "support/targets.hpp"

namespace {

using Bytes = std::span<const uint8_t>;

using StoredTypes =
    std::tuple<tamsil::FrameNumber, StereoProjections, StereoViews, CameraPose, BinocularGaze,
               CombinedGaze, EyeTrackerDeviceTimestamp, ConvergenceDistance, PositionGuide,
               PupilSizeAbsolute, BlinkState, EntrancePupilData, InstanceLifetime, ObjectPose,
               ObjectMesh, tamsil::MeshDataVorlin, ColliderShape, ColliderPose, Gizmo3D,
               ImageDescriptor, EntityLabelID, ControllerButtonState, ControllerPose,
               tamsil::VideoInitDescriptorVorlin, tamsil::VideoFrameDescriptorVorlin>;
constexpr size_t kStoredTypes = std::tuple_size_v<StoredTypes>;

// The most samples and payload bytes the stream decoder copies for one track.
constexpr uint64_t kMaxSamples = 4096;
constexpr uint64_t kMaxPayload = 1 << 20;

// The stored form of `record` in a slot of its layout's longest form.
template <class T>
std::array<uint8_t, tamsil::kMaxSlot> stored_form(const T& record) {
  std::array<uint8_t, tamsil::kMaxSlot> slot{};
  const auto& layout = tamsil::record_layout<T>();
  if (!tamsil::encode_record(record, std::span<uint8_t>(slot.data(), layout.max_encoded)).ok()) {
    tamsil_fuzz::finding("a decoded record does not encode", layout.name.data());
  }
  return slot;
}

// Records are compared through their stored forms, which hold every field
// and no padding.
template <class T>
void round_trip(Bytes in) {
  tamsil::Result<T> decoded = tamsil::decode_record<T>(in);
  if (!decoded.ok()) return;
  const auto& layout = tamsil::record_layout<T>();
  const auto stored = stored_form(decoded.value());
  tamsil::Result<T> again =
      tamsil::decode_record<T>(std::span<const uint8_t>(stored.data(), layout.max_encoded));
  if (!again.ok() || stored_form(again.value()) != stored) {
    tamsil_fuzz::finding("a record changed on its way through its stored form", layout.name.data());
  }
}

template <size_t... I>
void round_trip_type(size_t which, Bytes in, std::index_sequence<I...>) {
  ((which == I ? round_trip<std::tuple_element_t<I, StoredTypes>>(in) : void()), ...);
}

void record_header(Bytes in) {
  if (in.size() < tamsil::RecordHeader::kSize) return;
  tamsil::Result<tamsil::RecordHeader> header = tamsil::RecordHeader::decode(in.data());
  if (!header.ok()) return;
  const auto encoded = header.value().encode();
  if (!std::equal(encoded.begin(), encoded.end(), in.begin())) {
    tamsil_fuzz::finding("a record header does not encode to its bytes");
  }
}

void descriptor_record(Bytes in) {
  if (in.size() < tamsil::DescriptorRecord::kSize) return;
  tamsil::Result<tamsil::DescriptorRecord> record = tamsil::DescriptorRecord::decode(in.data());
  if (!record.ok()) return;
  std::array<uint8_t, tamsil::DescriptorRecord::kSize> encoded{};
  record.value().encode(encoded.data());
  if (!std::equal(encoded.begin(), encoded.begin() + 94, in.begin())) {
    tamsil_fuzz::finding("a track description does not encode to its bytes");
  }
  (void)record.value().class_name().size();
  (void)record.value().prop_name().size();
}

// First 4 bytes: the expected length (little-endian, bounded by 1 MiB); the
// rest: the stored array.
void compressed_array(Bytes in) {
  if (in.size() < 4) return;
  const uint64_t expected =
      (uint64_t{in[0]} | uint64_t{in[1]} << 8 | uint64_t{in[2]} << 16 | uint64_t{in[3]} << 24) &
      0xfffff;
  const Bytes stored = in.subspan(4);
  tamsil::MemorySource source(stored);
  tamsil::BufferPool<uint8_t> pool;
  tamsil::Result<std::vector<uint8_t>> loaded = tamsil::load_compressed_array(
      source, pool, 0, static_cast<uint32_t>(stored.size()), expected);

  const char* chars = reinterpret_cast<const char*>(stored.data());
  size_t stated = 0;
  const bool valid = snappy::GetUncompressedLength(chars, stored.size(), &stated) &&
                     snappy::IsValidCompressedBuffer(chars, stored.size());
  const bool loadable = valid && stated == expected && stored.size() <= tamsil::kMaxStoredArray;
  if (loaded.ok() != loadable) {
    tamsil_fuzz::finding(loadable ? "a valid array was refused" : "an invalid array was loaded");
  }
  if (!loadable) return;
  std::vector<uint8_t> reference(stated);
  snappy::RawUncompress(chars, stored.size(), reinterpret_cast<char*>(reference.data()));
  if (loaded.value() != reference) tamsil_fuzz::finding("an array loaded other bytes");
}

void record_stream(Bytes in) {
  std::vector<uint8_t> bytes(tamsil::StreamHeader::kSize);
  const tamsil::StreamHeader header{tamsil::stream_word(), tamsil::dialect_word()};
  const auto encoded = header.encode();
  std::copy(encoded.begin(), encoded.end(), bytes.begin());
  bytes.insert(bytes.end(), in.begin(), in.end());
  auto opened = tamsil::SingleReplay::from_source(
      std::make_unique<tamsil::MemorySource>(std::span<const uint8_t>(bytes.data(), bytes.size())));
  if (!opened.ok()) tamsil_fuzz::finding("a replay over memory did not open");
  tamsil::SingleReplay& replay = *opened.value();

  uint64_t seen = 0;
  tamsil::FunctionHandler handler([&](const tamsil::ReplayItem& item) -> tamsil::Status {
    if (const auto* data = std::get_if<tamsil::DataItem>(&item)) {
      if (data->data.size() != data->times.size() * data->handle.size_of) {
        tamsil_fuzz::finding("a data item's bytes do not match its samples");
      }
      for (const uint8_t byte : data->data) seen += byte;
    } else if (const auto* descriptor = std::get_if<tamsil::DescriptorItem>(&item)) {
      seen += descriptor->cls.size() + descriptor->prop.size();
    }
    return tamsil::ok_status();
  });
  for (int pass = 0; pass < 2; ++pass) (void)replay.read_incremental(&handler);

  const tamsil::TimeRange all{std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int64_t>::max()};
  for (const TrackHandle& handle : replay.descriptor_handles()) {
    if (handle.size_of == 0) continue;
    const std::array<TrackHandle, 1> one{handle};
    tamsil::Result<uint32_t> count = replay.count_in_range(one, all);
    if (!count.ok()) continue;
    const uint64_t samples = std::min<uint64_t>(count.value(), kMaxSamples);
    std::vector<TrackHandle> handles(samples);
    std::vector<int64_t> times(samples);
    std::vector<uint8_t> data(samples * handle.size_of);
    (void)replay.query_range(one, all, handles, times, data);
  }
  // Each payload is read as the occurrence of its key it is in stream order.
  std::map<std::tuple<uint64_t, int64_t, uint8_t>, uint32_t> occurrences;
  for (const tamsil::PayloadEntry& entry : replay.inventory().payloads()) {
    const tamsil::PayloadHeader& payload = entry.header;
    const uint32_t occurrence =
        occurrences[{tamsil::handle_to_u64(payload.handle), payload.time, payload.index}]++;
    tamsil::Result<uint64_t> length =
        replay.payload_length(payload.handle, payload.time, payload.index, occurrence);
    if (!length.ok() || length.value() > kMaxPayload) continue;
    std::vector<uint8_t> destination(length.value());
    (void)replay.read_payload(payload.handle, payload.time, payload.index, occurrence, destination);
  }
  (void)seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const tamsil_fuzz::MemoryBound bound(size, tamsil_fuzz::kReaderFixedBytes,
                                       tamsil_fuzz::kReaderBytesPerInputByte);
  const size_t which = data[0];
  const Bytes in(data + 1, size - 1);
  if (which < kStoredTypes) {
    round_trip_type(which, in, std::make_index_sequence<kStoredTypes>());
  } else if (which == kStoredTypes) {
    record_header(in);
  } else if (which == kStoredTypes + 1) {
    descriptor_record(in);
  } else if (which == kStoredTypes + 2) {
    compressed_array(in);
  } else {
    record_stream(in);
  }
  return 0;
}
