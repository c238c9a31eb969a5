/*
 * Turns one track's samples into array records. write_array_record() checks the lengths and cuts
 * the samples into pieces within the limits, and write_one() compresses each piece behind a header
 * in a pooled body and writes it. encode() and decode() must agree on every offset, since the
 * header is stored field by field.
 */
#include "stream/format/array_record.hpp"

#include <algorithm>

#include "stream/endian.hpp"
#include "stream/format/compression.hpp"
#include "stream/format/record_limits.hpp"
#include "stream/format/record_writer.hpp"

namespace tamsil {

std::array<uint8_t, ArrayHeader::kSize> ArrayHeader::encode() const {
  std::array<uint8_t, kSize> out;
  store_le(out.data(), handle_to_u64(handle));
  store_le(out.data() + 8, count);
  store_le(out.data() + 12, first_time);
  store_le(out.data() + 20, last_time);
  store_le(out.data() + 28, compressed_times_length);
  store_le(out.data() + 32, compressed_data_length);
  return out;
}

// Reads kSize bytes without a length check, so the caller must have that many at `in`.
ArrayHeader ArrayHeader::decode(const uint8_t* in) {
  ArrayHeader header;
  header.handle = handle_from_u64(load_le<uint64_t>(in));
  header.count = load_le<uint32_t>(in + 8);
  header.first_time = load_le<int64_t>(in + 12);
  header.last_time = load_le<int64_t>(in + 20);
  header.compressed_times_length = load_le<uint32_t>(in + 28);
  header.compressed_data_length = load_le<uint32_t>(in + 32);
  return header;
}

namespace {

// One record of at most kMaxSamplesPerRecord samples and kMaxArrayInput bytes.
Status write_one(ByteSink& sink, BufferPool<uint8_t>& pool, TrackHandle handle,
                 std::span<const uint8_t> data, std::span<const int64_t> times) {
  PooledVector<uint8_t> body = pool.take(0);
  // Leaves room for the header, which is filled in last because the compressed lengths are known
  // only after both arrays have been appended.
  body.resize(ArrayHeader::kSize);
  ArrayHeader header;
  header.handle = handle;
  header.count = static_cast<uint32_t>(times.size());
  // Needs at least one sample; the loop in write_array_record() never passes an empty piece.
  header.first_time = times.front();
  header.last_time = times.back();
  header.compressed_times_length =
      static_cast<uint32_t>(TAMSIL_TRY(compress_append(as_le_bytes(times), body)));
  header.compressed_data_length = static_cast<uint32_t>(TAMSIL_TRY(compress_append(data, body)));
  const auto fixed = header.encode();
  std::copy(fixed.begin(), fixed.end(), body.begin());
  TAMSIL_TRY(write_record(sink, RecordKind::Array, body, BodyErrors::Raw));
  body.clear();
  pool.give_back(std::move(body));
  return ok_status();
}

}  // namespace

Status write_array_record(ByteSink& sink, BufferPool<uint8_t>& pool, TrackHandle handle,
                          std::span<const uint8_t> data, std::span<const int64_t> times) {
  const size_t size_of = handle.size_of;
  TAMSIL_CHECK(size_of != 0, "array record for a track of 0-byte elements");
  // Dividing avoids a product that could overflow, and the remainder catches a torn element: 10
  // bytes of 4-byte elements divide to 2, but 2 bytes are left over.
  TAMSIL_CHECK(data.size() / size_of == times.size() && data.size() % size_of == 0,
               "array record: data length differs from count * size_of");
  // The tighter limit wins. For 16-byte elements the data limit of 28,760,915 bytes allows
  // 1,797,557 samples, so 2,000,000 samples become two records, the second with 202,443.
  const size_t per_record = std::min(kMaxSamplesPerRecord, kMaxArrayInput / size_of);
  for (size_t first = 0; first < times.size(); first += per_record) {
    const size_t count = std::min(per_record, times.size() - first);
    TAMSIL_TRY(write_one(sink, pool, handle, data.subspan(first * size_of, count * size_of),
                         times.subspan(first, count)));
  }
  return ok_status();
}

}  // namespace tamsil
