/*
 * Decodes the header of a payload record, checks its lengths, and copies the stored bytes into the
 * caller's buffer, decompressing them where needed. PayloadEntry links the two stages: the offset
 * noted behind the header lets a fetch seek straight to the bytes, wherever the source stands by
 * then. The length check is part of read_payload_header, or a step of its own after
 * read_payload_fields.
 */
#include "stream/replay/payload_entry.hpp"

#include <vector>

#include "stream/format/compression.hpp"
#include "stream/io_context.hpp"
#include "stream/messages.hpp"

namespace tamsil {

namespace {

constexpr std::string_view kBufferMismatch =
    "The supplied buffer did not match the payload to obtain.";
constexpr std::string_view kFailedToDecompress = "Failed to decompress payload.";

}  // namespace

Result<PayloadEntry> read_payload_fields(ByteSource& source) {
  uint8_t bytes[PayloadHeader::kSize];
  TAMSIL_TRY(with_io_context(source.read_exact(bytes, sizeof bytes)));
  PayloadEntry entry;
  entry.header = PayloadHeader::decode(bytes);
  entry.bytes_offset = source.position();
  return entry;
}

Status check_payload_lengths(const PayloadHeader& header) {
  // A raw payload of length 100 with 99 stored bytes fails here; a compressed one passes as long
  // as 100 is within max_decompressed_length(99).
  const bool holds_length = header.is_compressed()
                                ? header.length <= max_decompressed_length(header.stored_length)
                                : header.length == header.stored_length;
  if (!holds_length) return Error::message(std::string(kRecordingCorrupt));
  return ok_status();
}

Result<PayloadEntry> read_payload_header(ByteSource& source) {
  PayloadEntry entry = TAMSIL_TRY(read_payload_fields(source));
  TAMSIL_TRY(check_payload_lengths(entry.header));
  return entry;
}

Result<uint64_t> read_payload_bytes(ByteSource& source, BufferPool<uint8_t>& pool,
                                    const PayloadEntry& entry, std::span<uint8_t> destination) {
  const PayloadHeader& header = entry.header;
  if (destination.size() != header.length) return Error::message(std::string(kBufferMismatch));
  TAMSIL_TRY(with_io_context(source.seek(entry.bytes_offset)));
  if (!header.is_compressed()) {
    TAMSIL_TRY(with_io_context(source.read_exact(destination.data(), destination.size())));
    return uint64_t{header.length};
  }
  PooledVector<uint8_t> scratch = pool.take(0);
  scratch.resize(header.stored_length);
  TAMSIL_TRY(with_io_context(source.read_exact(scratch.data(), scratch.size())));
  const size_t stated = TAMSIL_TRY(stated_length(scratch));
  // With a destination of 100 bytes, a stated length of 120 stops here and one of 80 on the next
  // line, both before decompress_into runs.
  if (stated > destination.size()) return Error::message(std::string(kSuppliedBufferTooSmall));
  if (stated < destination.size()) return Error::message(std::string(kFailedToDecompress));
  const size_t length = TAMSIL_TRY(decompress_into(scratch, destination));
  if (length != destination.size()) return Error::message(std::string(kFailedToDecompress));
  scratch.clear();
  pool.give_back(std::move(scratch));
  return uint64_t{length};
}

}  // namespace tamsil
