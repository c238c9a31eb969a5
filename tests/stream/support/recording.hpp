// Test helpers for the read side: a builder that writes a recording with the
// library's own writers and knows what a reader must make of each record, a
// handler that keeps copies of the items it is handed, and byte sources that
// count or fail their reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "platform/os_status.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_source.hpp"
#include "stream/format/array_record.hpp"
#include "stream/format/compressed_block.hpp"
#include "stream/format/descriptor.hpp"
#include "stream/format/descriptors_record.hpp"
#include "stream/format/format_id.hpp"
#include "stream/format/payload_record.hpp"
#include "stream/format/record_header.hpp"
#include "stream/io/memory_sink.hpp"
#include "stream/replay/replay_item.hpp"

namespace tamsil::testing {

// An owned copy of a ReplayItem.
struct SeenItem {
  enum Kind { Descriptor, Data, Payload };

  Kind kind = Data;
  TrackHandle handle{};
  std::string cls, prop;
  uint64_t entity_id = 0, user = 0;
  uint32_t well_known_type = 0;
  std::vector<int64_t> times;
  std::vector<uint8_t> data;
  int64_t time = 0;
  uint8_t index = 0;

  bool operator==(const SeenItem&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SeenItem& item) {
  static const char* const kNames[] = {"descriptor", "data", "payload"};
  out << kNames[item.kind] << " of track " << item.handle.id << "/" << item.handle.size_of;
  if (item.kind == SeenItem::Data) out << " with " << item.times.size() << " samples";
  if (item.kind == SeenItem::Payload) out << " at " << item.time << " index " << int{item.index};
  return out;
}

inline SeenItem seen(const ReplayItem& item) {
  SeenItem out;
  if (const auto* descriptor = std::get_if<DescriptorItem>(&item)) {
    out.kind = SeenItem::Descriptor;
    out.handle = descriptor->handle;
    out.cls = descriptor->cls;
    out.prop = descriptor->prop;
    out.entity_id = descriptor->entity_id;
    out.user = descriptor->user;
    out.well_known_type = descriptor->well_known_type;
  } else if (const auto* data = std::get_if<DataItem>(&item)) {
    out.kind = SeenItem::Data;
    out.handle = data->handle;
    out.times.assign(data->times.begin(), data->times.end());
    out.data.assign(data->data.begin(), data->data.end());
  } else {
    const auto& payload = std::get<PayloadItem>(item);
    out.kind = SeenItem::Payload;
    out.handle = payload.handle;
    out.time = payload.time;
    out.index = payload.index;
  }
  return out;
}

// Keeps a copy of every item and of every report of a skipped record;
// refuses the item with index `fail_at` (counting every call) with `failure`.
class Collector final : public ItemHandler {
 public:
  Status handle(const ReplayItem& item) override {
    if (calls_++ == fail_at) return failure;
    items.push_back(seen(item));
    return ok_status();
  }
  void skipped(const Error& damage) override { skipped_reports.push_back(damage); }

  std::vector<SeenItem> items;
  std::vector<Error> skipped_reports;
  size_t fail_at = std::numeric_limits<size_t>::max();
  Error failure = Error::message("handler refuses");

 private:
  size_t calls_ = 0;
};

// One record a builder wrote: where it lies and what a reader hands for it.
struct BuiltRecord {
  RecordKind kind;
  size_t start = 0;      // of its record header
  size_t end = 0;        // one past its body
  size_t fixed_end = 0;  // one past the body's fixed header
  std::vector<SeenItem> items;
};

inline DescriptorRecord description(std::string_view cls, std::string_view prop, uint32_t id,
                                    uint16_t size_of, uint64_t entity_id = 0, uint64_t user = 0,
                                    uint32_t well_known_type = 0) {
  return DescriptorRecord::from_spec(
             DescriptorSpec{cls, prop, entity_id, user, well_known_type, size_of}, id)
      .value();
}

inline SeenItem data_item(TrackHandle handle, std::vector<int64_t> times,
                          std::vector<uint8_t> data) {
  SeenItem item;
  item.kind = SeenItem::Data;
  item.handle = handle;
  item.times = std::move(times);
  item.data = std::move(data);
  return item;
}

// `count` elements of `size_of` bytes with values that differ per element.
inline std::vector<uint8_t> elements(size_t count, uint16_t size_of, uint8_t seed) {
  std::vector<uint8_t> bytes(count * size_of);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

// Writes a recording into memory with the library's writers: the stream
// header first, then the records asked for.
class RecordingBuilder {
 public:
  RecordingBuilder() : sink_(std::make_unique<MemorySink>()) {
    EXPECT_TRUE(write_stream_header(*sink_, dialect_word()).ok());
  }

  RecordingBuilder& descriptors(const std::vector<DescriptorRecord>& records) {
    BuiltRecord& record = begin(RecordKind::Descriptors, DescriptorsHeader::kSize);
    EXPECT_TRUE(write_descriptors_record(*sink_, pool_, records).ok());
    for (const DescriptorRecord& r : records) {
      SeenItem item;
      item.kind = SeenItem::Descriptor;
      item.handle = r.handle;
      item.cls = r.class_name();
      item.prop = r.prop_name();
      item.entity_id = r.entity_id;
      item.user = r.user;
      item.well_known_type = r.well_known_type;
      record.items.push_back(item);
    }
    return finish();
  }

  RecordingBuilder& array(TrackHandle handle, const std::vector<int64_t>& times,
                          const std::vector<uint8_t>& data) {
    BuiltRecord& record = begin(RecordKind::Array, ArrayHeader::kSize);
    EXPECT_TRUE(write_array_record(*sink_, pool_, handle, data, times).ok());
    record.items.push_back(data_item(handle, times, data));
    return finish();
  }

  RecordingBuilder& payload(TrackHandle handle, int64_t time, uint8_t index,
                            const std::vector<uint8_t>& bytes, bool compress) {
    BuiltRecord& record = begin(RecordKind::Payload, PayloadHeader::kSize);
    EXPECT_TRUE(write_payload_record(*sink_, pool_, bytes, handle, time, index, compress).ok());
    SeenItem item;
    item.kind = SeenItem::Payload;
    item.handle = handle;
    item.time = time;
    item.index = index;
    record.items.push_back(item);
    return finish();
  }

  // One block; the items are its runs of equal keys.
  RecordingBuilder& block(const std::vector<TrackHandle>& keys, const std::vector<int64_t>& times,
                          const std::vector<uint8_t>& data) {
    BuiltRecord& record = begin(RecordKind::CompressedBlock, BlockHeader::kSize);
    EXPECT_TRUE(write_compressed_block(*sink_, pool_, keys, times, data).ok());
    size_t offset = 0;
    for (size_t i = 0; i < keys.size();) {
      size_t end = i + 1;
      while (end < keys.size() && keys[end] == keys[i]) ++end;
      const size_t length = (end - i) * keys[i].size_of;
      record.items.push_back(data_item(keys[i], {times.begin() + i, times.begin() + end},
                                       {data.begin() + offset, data.begin() + offset + length}));
      offset += length;
      i = end;
    }
    return finish();
  }

  RecordingBuilder& end() {
    begin(RecordKind::End, 0);
    EXPECT_TRUE(write_end_record(*sink_).ok());
    return finish();
  }

  const std::vector<uint8_t>& bytes() const { return sink_->bytes(); }
  // The size of every write call the writers made, in order.
  const std::vector<size_t>& write_sizes() const { return sink_->write_sizes(); }
  const std::vector<BuiltRecord>& records() const { return records_; }

  // Every item of the records, in stream order.
  std::vector<SeenItem> all_items() const {
    std::vector<SeenItem> items;
    for (const BuiltRecord& record : records_) {
      items.insert(items.end(), record.items.begin(), record.items.end());
    }
    return items;
  }

 private:
  BuiltRecord& begin(RecordKind kind, size_t fixed) {
    const size_t start = sink_->bytes().size();
    records_.push_back(BuiltRecord{kind, start, 0, start + 5 + fixed, {}});
    return records_.back();
  }
  RecordingBuilder& finish() {
    records_.back().end = sink_->bytes().size();
    return *this;
  }

  std::unique_ptr<MemorySink> sink_;  // a sink cannot move
  BufferPool<uint8_t> pool_;
  std::vector<BuiltRecord> records_;
};

// A ByteSource over a copy of some bytes that counts its reads, and can fail
// (with EIO) every read that reaches `fail_from`.
class TestSource final : public ByteSource {
 public:
  explicit TestSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), memory_(bytes_) {}

  Status read_exact(uint8_t* out, size_t size) override {
    ++reads;
    if (position() + size > fail_from) return platform::os_error(OsErrorKind::IoFailure);
    return memory_.read_exact(out, size);
  }
  uint64_t position() const override { return memory_.position(); }
  Status seek(uint64_t position) override { return memory_.seek(position); }

  size_t reads = 0;
  uint64_t fail_from = std::numeric_limits<uint64_t>::max();

 private:
  std::vector<uint8_t> bytes_;
  MemorySource memory_;
};

// The bytes of a stream header and raw records, for crafted streams.
inline std::vector<uint8_t> stream_header_bytes() {
  const auto header = StreamHeader{stream_word(), dialect_word()}.encode();
  return {header.begin(), header.end()};
}

inline void append_record(std::vector<uint8_t>& out, uint8_t kind,
                          const std::vector<uint8_t>& body) {
  out.push_back(kind);
  const uint32_t length = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace tamsil::testing
