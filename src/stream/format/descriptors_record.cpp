/*
 * Cuts a run of descriptors into batches and writes one record per batch. write_one encodes a
 * batch into a pooled buffer, compresses it into a second one behind room kept for the header, and
 * hands that body to write_record. A failure ends the loop, and batches written before it stay in
 * the sink.
 */
#include "stream/format/descriptors_record.hpp"

#include <algorithm>

#include "stream/endian.hpp"
#include "stream/format/compression.hpp"
#include "stream/format/record_limits.hpp"
#include "stream/format/record_writer.hpp"

namespace tamsil {

std::array<uint8_t, DescriptorsHeader::kSize> DescriptorsHeader::encode() const {
  std::array<uint8_t, kSize> out;
  store_le(out.data(), count);
  store_le(out.data() + 4, compressed_length);
  return out;
}

DescriptorsHeader DescriptorsHeader::decode(const uint8_t* in) {
  return DescriptorsHeader{load_le<uint32_t>(in), load_le<uint32_t>(in + 4)};
}

namespace {

Status write_one(ByteSink& sink, BufferPool<uint8_t>& pool,
                 std::span<const DescriptorRecord> records) {
  PooledVector<uint8_t> raw = pool.take(0);
  raw.resize(records.size() * DescriptorRecord::kSize);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].encode(raw.data() + i * DescriptorRecord::kSize);
  }
  PooledVector<uint8_t> body = pool.take(0);
  // The header's 8 bytes are reserved up front because the compressed length is known only after
  // compress_append; the encoded header is copied over them afterwards.
  body.resize(DescriptorsHeader::kSize);
  DescriptorsHeader header;
  header.count = static_cast<uint32_t>(records.size());
  header.compressed_length = static_cast<uint32_t>(TAMSIL_TRY(compress_append(raw, body)));
  const auto fixed = header.encode();
  std::copy(fixed.begin(), fixed.end(), body.begin());
  raw.clear();
  pool.give_back(std::move(raw));
  TAMSIL_TRY(write_record(sink, RecordKind::Descriptors, body, BodyErrors::Raw));
  body.clear();
  pool.give_back(std::move(body));
  return ok_status();
}

}  // namespace

Status write_descriptors_record(ByteSink& sink, BufferPool<uint8_t>& pool,
                                std::span<const DescriptorRecord> records) {
  for (size_t first = 0; first < records.size(); first += kMaxDescriptorsPerRecord) {
    // The last batch takes what is left: 300,000 records give one of 299,592 and one of 408.
    const size_t count = std::min(kMaxDescriptorsPerRecord, records.size() - first);
    TAMSIL_TRY(write_one(sink, pool, records.subspan(first, count)));
  }
  return ok_status();
}

}  // namespace tamsil
