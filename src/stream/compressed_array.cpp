#include "stream/compressed_array.hpp"

#include "stream/compression.hpp"
#include "stream/io_context.hpp"
#include "stream/messages.hpp"
#include "stream/record_limits.hpp"

namespace tamsil {

namespace {

// Reads the stored bytes into `scratch` and checks the length they state
// against `expected_length`.
Status read_stored(ByteSource& source, uint64_t offset, uint32_t stored_length,
                   uint64_t expected_length, std::vector<uint8_t>& scratch) {
  if (stored_length > kMaxStoredArray) return Error::message(std::string(kRecordingCorrupt));
  scratch.resize(stored_length);
  TAMSIL_TRY(with_io_context(source.seek(offset)));
  TAMSIL_TRY(with_io_context(source.read_exact(scratch.data(), scratch.size())));
  const uint64_t stated = TAMSIL_TRY(stated_length(scratch));
  if (stated > expected_length) return Error::message(std::string(kSuppliedBufferTooSmall));
  if (stated < expected_length) return Error::message(std::string(kRecordingCorrupt));
  return ok_status();
}

Status decompress_exactly(std::span<const uint8_t> stored, std::span<uint8_t> destination) {
  const size_t length = TAMSIL_TRY(decompress_into(stored, destination));
  if (length != destination.size()) return Error::message(std::string(kRecordingCorrupt));
  return ok_status();
}

}  // namespace

Status read_compressed_array(ByteSource& source, BufferPool<uint8_t>& pool, uint64_t offset,
                             uint32_t stored_length, std::span<uint8_t> destination) {
  std::vector<uint8_t> scratch = pool.take(0);
  TAMSIL_TRY(read_stored(source, offset, stored_length, destination.size(), scratch));
  TAMSIL_TRY(decompress_exactly(scratch, destination));
  scratch.clear();
  pool.give_back(std::move(scratch));
  return ok_status();
}

Result<std::vector<uint8_t>> load_compressed_array(ByteSource& source, BufferPool<uint8_t>& pool,
                                                   uint64_t offset, uint32_t stored_length,
                                                   uint64_t expected_length) {
  std::vector<uint8_t> scratch = pool.take(0);
  TAMSIL_TRY(read_stored(source, offset, stored_length, expected_length, scratch));
  // The stated length may still be a lie; walking the stored bytes proves
  // they produce it before that much memory is allocated.
  TAMSIL_TRY(validate_compressed(scratch));
  std::vector<uint8_t> out(static_cast<size_t>(expected_length));
  TAMSIL_TRY(decompress_exactly(scratch, out));
  scratch.clear();
  pool.give_back(std::move(scratch));
  return out;
}

}  // namespace tamsil
