/*
 * Brings one compressed array from a byte source into a new vector, a span of the caller or
 * reusable paged vectors. Control runs the same way for each: bound the stored length, read the
 * stored bytes, compare the length they state with the expected one, make room for the result
 * unless the caller has, then decompress. The order matters because lengths from the stream must
 * pass their tests before memory is sized by them. The functions keep no state of their own; the
 * stored bytes travel in a pooled scratch vector or in one the caller keeps.
 */
#include "stream/format/compressed_array.hpp"

#include <bit>
#include <cstddef>

#include "stream/format/compression.hpp"
#include "stream/format/record_limits.hpp"
#include "stream/io_context.hpp"
#include "stream/messages.hpp"

namespace tamsil {

namespace {

Error malformed() { return Error::message(std::string(kMalformedCompressed)); }

// Checks the length the stored bytes state against `expected_length`, and
// that they can decompress to that much at all.
Status check_stated(std::span<const uint8_t> stored, uint64_t expected_length) {
  // Looks at the leading varint alone, so damage further on in the bytes shows up only when they
  // are decompressed.
  const uint64_t stated = TAMSIL_TRY(stated_length(stored));
  if (stated > expected_length) return Error::message(std::string(kSuppliedBufferTooSmall));
  if (stated < expected_length) return Error::message(std::string(kRecordingCorrupt));
  // The two lengths are equal here, so this also bounds the expected length. For 5 stored bytes
  // the limit is 64 + 22 = 86, and 87 is refused. An empty array, the single byte 00, passes as 0
  // against 0.
  if (stated > max_decompressed_length(stored.size())) return malformed();
  return ok_status();
}

// What is checked before room is made for stored bytes: they are within the
// limit, and they are all there.
Status check_stored_length(ByteSource& source, uint64_t offset, uint32_t stored_length) {
  if (stored_length > kMaxStoredArray) return Error::message(std::string(kRecordingCorrupt));
  // Keeps the sum below from wrapping round to a small end offset that the source would seem to
  // hold.
  if (offset > UINT64_MAX - stored_length) return Error::message(std::string(kRecordingCorrupt));
  return with_io_context(source.holds(offset + stored_length));
}

// Seeks on each call, so it does not matter where an earlier read left the source.
Status read_bytes(ByteSource& source, uint64_t offset, std::span<uint8_t> out) {
  TAMSIL_TRY(with_io_context(source.seek(offset)));
  return with_io_context(source.read_exact(out.data(), out.size()));
}

// Reads the stored bytes into `scratch` and checks the length they state
// against `expected_length`.
Status read_stored(ByteSource& source, uint64_t offset, uint32_t stored_length,
                   uint64_t expected_length, PooledVector<uint8_t>& scratch) {
  TAMSIL_TRY(check_stored_length(source, offset, stored_length));
  // The length has passed its limit by now, so a damaged one cannot ask for up to 4 GiB here.
  scratch.resize(stored_length);
  TAMSIL_TRY(read_bytes(source, offset, scratch));
  return check_stated(scratch, expected_length);
}

// decompress_into accepts a destination with room to spare and fails when there is too little.
// This adds the other half, so success means that no byte of the destination was left unwritten.
Status decompress_exactly(std::span<const uint8_t> stored, std::span<uint8_t> destination) {
  const size_t length = TAMSIL_TRY(decompress_into(stored, destination));
  if (length != destination.size()) return Error::message(std::string(kRecordingCorrupt));
  return ok_status();
}

// The array as `count` elements of T, decompressed straight into their
// memory (the stream's little-endian order is the host's). The result is
// allocated only once the stored bytes have been found able to hold that much.
template <class T>
Result<std::vector<T>> load_elements(ByteSource& source, BufferPool<uint8_t>& pool, uint64_t offset,
                                     uint32_t stored_length, uint64_t count) {
  static_assert(std::endian::native == std::endian::little, "little-endian hosts only");
  PooledVector<uint8_t> scratch = pool.take(0);
  // The expected length is in bytes, so the product must fit in 64 bits: for 8-byte elements,
  // count must be below 2^61.
  TAMSIL_TRY(read_stored(source, offset, stored_length, count * sizeof(T), scratch));
  std::vector<T> out(static_cast<size_t>(count));
  // The byte view covers the vector's own storage, so nothing is copied or converted after
  // decompression.
  TAMSIL_TRY(decompress_exactly(scratch,
                                {reinterpret_cast<uint8_t*>(out.data()), out.size() * sizeof(T)}));
  scratch.clear();
  pool.give_back(std::move(scratch));
  return out;
}

}  // namespace

// Once this succeeds, `stored` must stay unchanged until decompress_stored has run. When the last
// check fails, `stored` has already been resized and overwritten.
Status read_stored_array(ByteSource& source, uint64_t offset, uint32_t stored_length,
                         uint64_t expected_length, platform::PagedVector<uint8_t>& stored) {
  TAMSIL_TRY(check_stored_length(source, offset, stored_length));
  stored.resize_for_overwrite(stored_length);
  TAMSIL_TRY(read_bytes(source, offset, stored.span()));
  return check_stated(stored.span(), expected_length);
}

// Tests the length again, since the destination comes from the caller: a shorter one fails with
// "Supplied buffer too small", a longer one with "Recording corrupt".
Status decompress_stored(std::span<const uint8_t> stored, std::span<uint8_t> destination) {
  return decompress_exactly(stored, destination);
}

// For T = uint8_t, `stored` and `out` have the same type but must be two different vectors: `out`
// is resized and filled while the compressed bytes are still being read from `stored`.
template <class T>
Status read_array_into(ByteSource& source, uint64_t offset, uint32_t stored_length, uint64_t count,
                       platform::PagedVector<uint8_t>& stored, platform::PagedVector<T>& out) {
  static_assert(std::endian::native == std::endian::little, "little-endian hosts only");
  // Within 2^64: count is a u32 of the stream.
  TAMSIL_TRY(read_stored_array(source, offset, stored_length, count * sizeof(T), stored));
  out.resize_for_overwrite(static_cast<size_t>(count));
  return decompress_exactly(stored.span(),
                            {reinterpret_cast<uint8_t*>(out.data()), out.size() * sizeof(T)});
}

// A track handle's memory is its u64 form on a little-endian host.
static_assert(sizeof(TrackHandle) == 8 && offsetof(TrackHandle, size_of) == 0 &&
              offsetof(TrackHandle, _unused1) == 2 && offsetof(TrackHandle, _unused2) == 3 &&
              offsetof(TrackHandle, id) == 4);

// The template's body is in this source file, so other files can link only against the element
// types listed here. A new type needs its own line.
template Status read_array_into(ByteSource&, uint64_t, uint32_t, uint64_t,
                                platform::PagedVector<uint8_t>&, platform::PagedVector<uint8_t>&);
template Status read_array_into(ByteSource&, uint64_t, uint32_t, uint64_t,
                                platform::PagedVector<uint8_t>&, platform::PagedVector<int64_t>&);

// The size of `destination` is the expected length. A failure before decompression leaves it
// untouched, while damaged elements can leave it partly overwritten.
Status read_compressed_array(ByteSource& source, BufferPool<uint8_t>& pool, uint64_t offset,
                             uint32_t stored_length, std::span<uint8_t> destination) {
  // Taken at length 0, because stored_length has not been checked yet; read_stored sizes it
  // afterwards.
  PooledVector<uint8_t> scratch = pool.take(0);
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

// Here `count` is in elements, not bytes: a count of 3 requires a stated length of 24.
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
