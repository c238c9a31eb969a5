#include "stream/compressed_array.hpp"

#include <bit>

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
  // The stored bytes must be there before room is made for them.
  if (offset > UINT64_MAX - stored_length) return Error::message(std::string(kRecordingCorrupt));
  TAMSIL_TRY(with_io_context(source.holds(offset + stored_length)));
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

// The array as `count` elements of T, decompressed straight into their
// memory (the stream's little-endian order is the host's). The result is
// allocated only once the stored bytes have been found to hold that much: the
// stated length may be a lie, so the stored bytes are walked first.
template <class T>
Result<std::vector<T>> load_elements(ByteSource& source, BufferPool<uint8_t>& pool, uint64_t offset,
                                     uint32_t stored_length, uint64_t count) {
  static_assert(std::endian::native == std::endian::little, "little-endian hosts only");
  std::vector<uint8_t> scratch = pool.take(0);
  TAMSIL_TRY(read_stored(source, offset, stored_length, count * sizeof(T), scratch));
  TAMSIL_TRY(validate_compressed(scratch));
  std::vector<T> out(static_cast<size_t>(count));
  TAMSIL_TRY(decompress_exactly(scratch,
                                {reinterpret_cast<uint8_t*>(out.data()), out.size() * sizeof(T)}));
  scratch.clear();
  pool.give_back(std::move(scratch));
  return out;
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
  return load_elements<uint8_t>(source, pool, offset, stored_length, expected_length);
}

Result<std::vector<uint64_t>> load_compressed_u64s(ByteSource& source, BufferPool<uint8_t>& pool,
                                                   uint64_t offset, uint32_t stored_length,
                                                   uint64_t count) {
  return load_elements<uint64_t>(source, pool, offset, stored_length, count);
}

Result<std::vector<int64_t>> load_compressed_i64s(ByteSource& source, BufferPool<uint8_t>& pool,
                                                  uint64_t offset, uint32_t stored_length,
                                                  uint64_t count) {
  return load_elements<int64_t>(source, pool, offset, stored_length, count);
}

}  // namespace tamsil
