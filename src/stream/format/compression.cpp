/*
 * Wraps the raw Snappy calls, turning their true-or-false results into errors and adding the
 * format's 32-bit length limit. Compression goes from compressed_bound, which sizes the room, to
 * compress_into, which fills it. Decompression reads the stated length, compares it with the room
 * and only then writes. The functions keep no state between calls.
 */
#include "stream/format/compression.hpp"

#include <snappy.h>

#include "common/str_cat.hpp"
#include "stream/messages.hpp"

namespace tamsil {

namespace {

constexpr uint64_t kLengthLimit = uint64_t{1} << 32;

const char* chars(const uint8_t* bytes) { return reinterpret_cast<const char*>(bytes); }

Error malformed() { return Error::message(std::string(kMalformedCompressed)); }

}  // namespace

size_t max_compressed_length(size_t n) { return snappy::MaxCompressedLength(n); }

// The first byte is set aside for the varint. For 6 bytes, 5 remain: one full group of 3 gives 64
// and the other 2 give 130 / 3 = 43, so 107 in all.
uint64_t max_decompressed_length(uint64_t n) {
  if (n <= 1) return 0;
  const uint64_t elements = n - 1;
  // Rounded up; no overflow below 2^58 input bytes, far beyond any u32 length.
  return (elements / 3) * 64 + ((elements % 3) * 64 + 2) / 3;
}

Result<size_t> compressed_bound(size_t n) {
  // Checked before the bound is computed, so that it cannot overflow.
  if (uint64_t{n} >= kLengthLimit || max_compressed_length(n) >= kLengthLimit) {
    return Error::message(cat("Cannot compress ", n, " bytes: inputs are limited to 4 GiB"));
  }
  return max_compressed_length(n);
}

// The room must be there beforehand, since the check on the length runs after the bytes are
// written.
size_t compress_into(std::span<const uint8_t> input, uint8_t* out) {
  size_t length = 0;
  snappy::RawCompress(chars(input.data()), input.size(), reinterpret_cast<char*>(out), &length);
  TAMSIL_CHECK(length <= max_compressed_length(input.size()), "compressed length above the bound");
  return length;
}

// The bytes AC 02 state 44 + 2 * 128 = 300, whatever follows them.
Result<size_t> stated_length(std::span<const uint8_t> input) {
  size_t length = 0;
  if (!snappy::GetUncompressedLength(chars(input.data()), input.size(), &length)) {
    return malformed();
  }
  return length;
}

Status validate_compressed(std::span<const uint8_t> input) {
  if (!snappy::IsValidCompressedBuffer(chars(input.data()), input.size())) return malformed();
  return ok_status();
}

// Bytes of the destination beyond the returned length are not written.
Result<size_t> decompress_into(std::span<const uint8_t> input, std::span<uint8_t> destination) {
  const size_t length = TAMSIL_TRY(stated_length(input));
  if (length > destination.size()) return Error::message(std::string(kSuppliedBufferTooSmall));
  // RawUncompress writes exactly the stated length, no more, or stops early on
  // damaged input.
  if (!snappy::RawUncompress(chars(input.data()), input.size(),
                             reinterpret_cast<char*>(destination.data()))) {
    return malformed();
  }
  return length;
}

}  // namespace tamsil
