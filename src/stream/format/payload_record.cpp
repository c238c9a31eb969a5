/*
 * Builds a payload record as one body, header first and stored bytes after it, and passes it to
 * write_record. The header is filled in last, once the stored length is known, and goes over 26
 * bytes reserved at the front of the body.
 */
#include "stream/format/payload_record.hpp"

#include <algorithm>
#include <limits>

#include "stream/endian.hpp"
#include "stream/format/compression.hpp"
#include "stream/format/record_writer.hpp"
#include "stream/messages.hpp"

namespace tamsil {

std::array<uint8_t, PayloadHeader::kSize> PayloadHeader::encode() const {
  std::array<uint8_t, kSize> out;
  store_le(out.data(), length);
  store_le(out.data() + 4, stored_length);
  out[8] = compressed;
  // The fields are packed without padding, so the two 8-byte values after the flag start at the
  // unaligned offsets 9 and 17.
  store_le(out.data() + 9, time);
  store_le(out.data() + 17, handle_to_u64(handle));
  out[25] = index;
  return out;
}

PayloadHeader PayloadHeader::decode(const uint8_t* in) {
  PayloadHeader header;
  header.length = load_le<uint32_t>(in);
  header.stored_length = load_le<uint32_t>(in + 4);
  header.compressed = in[8];
  header.time = load_le<int64_t>(in + 9);
  header.handle = handle_from_u64(load_le<uint64_t>(in + 17));
  header.index = in[25];
  return header;
}

bool payload_body_fits(uint64_t stored_length) {
  // The largest length accepted is 4,294,967,295 - 26 = 4,294,967,269. Subtracting from the limit
  // avoids adding to a caller's value that could wrap.
  return stored_length <= std::numeric_limits<uint32_t>::max() - PayloadHeader::kSize;
}

Status write_payload_record(ByteSink& sink, BufferPool<uint8_t>& pool,
                            std::span<const uint8_t> payload, TrackHandle handle, int64_t time,
                            uint8_t index, bool compress) {
  // This test also keeps the cast of the payload's length to 32 bits lossless.
  if (!payload_body_fits(payload.size())) return Error::message(std::string(kPayloadTooLarge));
  PooledVector<uint8_t> body = pool.take(0);
  body.resize(PayloadHeader::kSize);
  PayloadHeader header;
  header.length = static_cast<uint32_t>(payload.size());
  header.compressed = compress ? 1 : 0;
  header.time = time;
  header.handle = handle;
  header.index = index;
  if (compress) {
    const size_t stored = TAMSIL_TRY(compress_append(payload, body));
    // Data that compresses badly can grow, so the stored size needs its own test; the sink has
    // received nothing yet.
    if (!payload_body_fits(stored)) return Error::message(std::string(kPayloadTooLarge));
    header.stored_length = static_cast<uint32_t>(stored);
  } else {
    body.insert(body.end(), payload.begin(), payload.end());
    header.stored_length = header.length;
  }
  const auto fixed = header.encode();
  std::copy(fixed.begin(), fixed.end(), body.begin());
  TAMSIL_TRY(write_record(sink, RecordKind::Payload, body, BodyErrors::IoContext));
  body.clear();
  pool.give_back(std::move(body));
  return ok_status();
}

}  // namespace tamsil
