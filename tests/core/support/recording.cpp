/*
 * Turns the bytes of a written stream back into a Recording that tests can compare with what they
 * recorded. parse_recording keeps the header, has the rest split into records and hands each body
 * to the parser for its kind, which appends to the one Recording passed along. The parsers check
 * the lengths and counts in a record's header with EXPECT, so a mismatch fails the test while
 * parsing goes on. Tests then look up a track's handle with tracks_of and collect its samples with
 * samples_of.
 */
#include "core/support/recording.hpp"

#include <gtest/gtest.h>

#include "stream/endian.hpp"
#include "stream/format/array_record.hpp"
#include "stream/format/compressed_block.hpp"
#include "stream/format/descriptors_record.hpp"
#include "stream/support/stream_bytes.hpp"
#include "stream/track_handle.hpp"

namespace tamsil::testing {

namespace {

// Reads little-endian values packed one after another. A partial value at the end is dropped, not
// read past the end: 20 bytes loaded as int64_t give two values, and the size check fails the
// test.
template <class T>
std::vector<T> load_all(const std::vector<uint8_t>& bytes) {
  EXPECT_EQ(bytes.size() % sizeof(T), 0u);
  std::vector<T> out;
  for (size_t at = 0; at + sizeof(T) <= bytes.size(); at += sizeof(T)) {
    out.push_back(load_le<T>(bytes.data() + at));
  }
  return out;
}

void parse_descriptors(const std::vector<uint8_t>& body, Recording& out) {
  const DescriptorsHeader header = DescriptorsHeader::decode(body.data());
  EXPECT_EQ(header.compressed_length, body.size() - DescriptorsHeader::kSize);
  const std::vector<uint8_t> raw = uncompress(sub(body, 8, body.size() - 8));
  EXPECT_EQ(raw.size(), header.count * DescriptorRecord::kSize);
  for (size_t at = 0; at + DescriptorRecord::kSize <= raw.size(); at += DescriptorRecord::kSize) {
    Result<DescriptorRecord> record = DescriptorRecord::decode(raw.data() + at);
    EXPECT_TRUE(record.ok());
    // A record that does not decode is left out after failing the test, since value() is only for
    // a good result; the records after it are still read.
    if (record.ok()) out.descriptors.push_back(record.value());
  }
}

void parse_array(const std::vector<uint8_t>& body, Recording& out) {
  const ArrayHeader header = ArrayHeader::decode(body.data());
  const size_t t = header.compressed_times_length;
  const size_t d = header.compressed_data_length;
  EXPECT_EQ(ArrayHeader::kSize + t + d, body.size());
  // The compressed times start at offset 36 and the compressed data follow directly. With t = 20
  // and d = 50, the times fill bytes 36 to 55 and the data bytes 56 to 105.
  ArrayRecord array{header.handle, load_all<int64_t>(uncompress(sub(body, 36, t))),
                    uncompress(sub(body, 36 + t, d))};
  EXPECT_EQ(array.times.size(), header.count);
  EXPECT_EQ(array.data.size(), header.count * size_t{header.handle.size_of});
  // front() and back() need an element, so an empty array leaves first_time and last_time
  // unchecked.
  if (!array.times.empty()) {
    EXPECT_EQ(array.times.front(), header.first_time);
    EXPECT_EQ(array.times.back(), header.last_time);
  }
  out.arrays.push_back(std::move(array));
}

void parse_payload(const std::vector<uint8_t>& body, Recording& out) {
  PayloadRecord payload{PayloadHeader::decode(body.data()), {}};
  EXPECT_EQ(PayloadHeader::kSize + payload.header.stored_length, body.size());
  const auto stored = sub(body, PayloadHeader::kSize, body.size() - PayloadHeader::kSize);
  // stored_length counts the bytes in the stream and length the bytes after decompression, so
  // length is compared only once the packet is unpacked.
  payload.bytes = payload.header.is_compressed()
                      ? uncompress(stored)
                      : std::vector<uint8_t>(stored.begin(), stored.end());
  EXPECT_EQ(payload.bytes.size(), payload.header.length);
  out.payloads.push_back(std::move(payload));
}

// A block mixes samples of several tracks: one key and one time per sample, with the data packed
// without gaps. As elements can differ in size, the data are checked against a total in bytes, not
// against count times a size.
void parse_block(const std::vector<uint8_t>& body, Recording& out) {
  const BlockHeader header = BlockHeader::decode(body.data());
  const size_t k = header.compressed_keys_length;
  const size_t t = header.compressed_times_length;
  const size_t d = header.compressed_data_length;
  EXPECT_EQ(BlockHeader::kSize + k + t + d, body.size());
  BlockRecord block;
  for (uint64_t word : load_all<uint64_t>(uncompress(sub(body, 36, k)))) {
    block.keys.push_back(handle_from_u64(word));
  }
  block.times = load_all<int64_t>(uncompress(sub(body, 36 + k, t)));
  block.data = uncompress(sub(body, 36 + k + t, d));
  EXPECT_EQ(block.keys.size(), header.count);
  EXPECT_EQ(block.times.size(), header.count);
  EXPECT_EQ(block.data.size(), header.data_length);
  out.blocks.push_back(std::move(block));
}

}  // namespace

std::vector<uint8_t> stream_header_bytes() {
  return {0x56, 0x52, 0x4C, 0x4E, 0x00, 0x02, 0x00, 0x00,
          0x54, 0x4D, 0x53, 0x4C, 0x00, 0x04, 0x00, 0x00};
}

Recording parse_recording(std::span<const uint8_t> bytes) {
  Recording out;
  EXPECT_GE(bytes.size(), 16u);
  // EXPECT_GE does not leave the function, so this return keeps the 16-byte copy below within the
  // input.
  if (bytes.size() < 16) return out;
  out.header.assign(bytes.begin(), bytes.begin() + 16);
  for (const RawRecord& record : split_records(bytes, 16)) {
    switch (record.kind) {
      case 1:
        // The letter is added before the body is parsed, so kinds shows the record even if its
        // checks fail. An unknown kind adds no letter.
        out.kinds += 'A';
        parse_array(record.body, out);
        break;
      case 2:
        out.kinds += 'D';
        parse_descriptors(record.body, out);
        break;
      case 3:
        out.kinds += 'P';
        parse_payload(record.body, out);
        break;
      case 4:
        out.kinds += 'B';
        parse_block(record.body, out);
        break;
      case 5:
        out.kinds += 'E';
        EXPECT_TRUE(record.body.empty());
        break;
      default:
        ADD_FAILURE() << "record of kind " << int{record.kind};
    }
  }
  return out;
}

std::vector<DescriptorRecord> Recording::tracks_of(std::string_view cls,
                                                   std::string_view prop) const {
  std::vector<DescriptorRecord> out;
  for (const DescriptorRecord& d : descriptors) {
    if (d.class_name() == cls && d.prop_name() == prop) out.push_back(d);
  }
  return out;
}

ArrayRecord Recording::samples_of(TrackHandle handle) const {
  ArrayRecord out{handle, {}, {}};
  for (const ArrayRecord& array : arrays) {
    if (!(array.handle == handle)) continue;
    out.times.insert(out.times.end(), array.times.begin(), array.times.end());
    out.data.insert(out.data.end(), array.data.begin(), array.data.end());
  }
  const size_t size = handle.size_of;
  for (const BlockRecord& block : blocks) {
    // Keys, times and the data of each key's elements are in one order.
    size_t offset = 0;
    for (size_t i = 0; i < block.keys.size(); ++i) {
      const size_t key_size = block.keys[i].size_of;
      if (block.keys[i] == handle) {
        out.times.push_back(block.times[i]);
        out.data.insert(out.data.end(), block.data.begin() + offset,
                        block.data.begin() + offset + size);
      }
      // The offset moves on for keys of other tracks too. With element sizes 20, 40 and 20, the
      // third sample starts at byte 60.
      offset += key_size;
    }
  }
  return out;
}

}  // namespace tamsil::testing
