// Raw Snappy compression (the uncompressed length as a varint, then the
// compressed elements; no framing or checksum), with the limits of the stream
// format applied on top of the library.
//
// Compression refuses an input of 2^32 bytes or more, and one whose bound
// (n + n / 6 + 32) reaches 2^32, since every length of the format is a u32.
// Decompression never writes beyond the destination it is given: the length an
// input states is checked against the room before anything is decompressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.hpp"

namespace tamsil {

// The most bytes the compression of `n` bytes can take: n + n / 6 + 32.
size_t max_compressed_length(size_t n);

// The most bytes that `n` compressed bytes can decompress to. A length that
// a record states for its compressed bytes is a claim, checked against this
// before anything is allocated for it. In the format, after the varint of the
// stated length (at least one byte, producing nothing), every element yields
// at most 64 bytes per 3 input bytes: a copy with a 2-byte offset (3 bytes)
// yields up to 64, one with a 4-byte offset (5 bytes) up to 64, one with a
// 1-byte offset (2 bytes) up to 11, and a literal fewer bytes than it takes.
uint64_t max_decompressed_length(uint64_t n);

// max_compressed_length(n), or an error when n or the bound is 2^32 or more.
Result<size_t> compressed_bound(size_t n);

// Compresses `input` into `out`, which holds at least
// max_compressed_length(input.size()) bytes, and returns the compressed
// length. The caller has checked the input with compressed_bound.
size_t compress_into(std::span<const uint8_t> input, uint8_t* out);

// Appends the compression of `input` to `out` (a byte vector) and returns its
// length. Fails (leaving `out` as it was) as compressed_bound does. An empty
// input compresses to the one byte 00. The room for the bound is made with
// resize(): a pooled vector (buffer_pool.hpp) does not zero-fill it.
template <class ByteVector>
Result<size_t> compress_append(std::span<const uint8_t> input, ByteVector& out) {
  const size_t bound = TAMSIL_TRY(compressed_bound(input.size()));
  const size_t start = out.size();
  out.resize(start + bound);
  const size_t length = compress_into(input, out.data() + start);
  out.resize(start + length);
  return length;
}

// The uncompressed length that `input` states in its leading varint; an error
// when the varint is malformed.
Result<size_t> stated_length(std::span<const uint8_t> input);

// Succeeds when decompressing `input` would succeed and produce its stated
// length, with the error for malformed input otherwise. It walks the whole
// input without writing anything.
Status validate_compressed(std::span<const uint8_t> input);

// Decompresses `input` into the front of `destination` and returns the
// decompressed length: "Supplied buffer too small" when the stated length
// exceeds the destination, an error for malformed input.
Result<size_t> decompress_into(std::span<const uint8_t> input, std::span<uint8_t> destination);

}  // namespace tamsil
