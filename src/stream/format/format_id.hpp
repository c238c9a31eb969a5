// FormatId and StreamHeader: the two 8-byte words that open every stream.
//
// A FormatId word is, read little-endian, magic | major << 40 | minor << 48 |
// patch << 56: four ASCII letters in letter order, a zero byte, then the three
// version bytes. The StreamHeader is the stream word ("VRLN", the stream
// format's version) followed by the application word of the data layer on top
// ("TMSL" with the data layer's version for this library's writers).
#pragma once

#include <array>
#include <cstdint>

#include "common/result.hpp"
#include "stream/byte_sink.hpp"
#include "stream/byte_source.hpp"
#include "tamsil.h"

namespace tamsil {

// The magic of four letters as the little-endian u32 they form.
constexpr uint32_t magic_from_letters(const char (&letters)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[3])) << 24;
}

inline constexpr uint32_t kStreamMagic = magic_from_letters("VRLN");
inline constexpr uint32_t kDialectMagic = magic_from_letters("TMSL");

struct FormatId {
  static constexpr size_t kSize = 8;

  static uint64_t pack(uint32_t magic, const Version& version);
  // major, minor and patch from bytes 5, 6 and 7; build 0.
  static Version version(uint64_t word);
  static uint32_t magic(uint64_t word) { return static_cast<uint32_t>(word); }

  // Writes the word as two 4-byte writes, low half first; the first failing
  // write ends it, with its error behind the "I/O error" marker.
  static Status write(uint64_t word, ByteSink& sink);
  // Reads 4 bytes, then 4 more: low | high << 32. A failed read comes behind
  // the "I/O error" marker.
  static Result<uint64_t> read(ByteSource& source);
};

// "VRLN" with the stream format's version (2.0.0).
uint64_t stream_word();
// "TMSL" with the data layer's version (4.0.0).
uint64_t dialect_word();

struct StreamHeader {
  static constexpr size_t kSize = 16;

  uint64_t stream;
  uint64_t application;

  std::array<uint8_t, kSize> encode() const;
  static StreamHeader decode(const uint8_t* in);
  // Whether the stream word carries "VRLN"; nothing else of the words is
  // examined. The reader's refusal is "No stream header found.".
  bool has_stream_magic() const { return FormatId::magic(stream) == kStreamMagic; }
};

// Writes stream_word() and then `application`: four writes of 4 bytes.
Status write_stream_header(ByteSink& sink, uint64_t application);

}  // namespace tamsil
