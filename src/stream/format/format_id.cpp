/*
 * Packs a magic and a version into one 64-bit word and moves such words through sinks and sources
 * in little-endian order. A stream header is two of them back to back; write_stream_header stops
 * when the first one fails.
 */
#include "stream/format/format_id.hpp"

#include "common/version.hpp"
#include "stream/endian.hpp"
#include "stream/io_context.hpp"

namespace tamsil {

uint64_t FormatId::pack(uint32_t magic, const Version& version) {
  // The parts are widened to 64 bits before shifting, since a shift by 40 or more would overflow a
  // 32-bit type. Version 2.0.0 puts the value 2 into byte 5.
  return uint64_t{magic} | uint64_t{version.major} << 40 | uint64_t{version.minor} << 48 |
         uint64_t{version.patch} << 56;
}

Version FormatId::version(uint64_t word) {
  return version_from_header(static_cast<uint8_t>(word >> 40), static_cast<uint8_t>(word >> 48),
                             static_cast<uint8_t>(word >> 56));
}

Status FormatId::write(uint64_t word, ByteSink& sink) {
  uint8_t bytes[kSize];
  store_le(bytes, word);
  TAMSIL_TRY(with_io_context(sink.write({bytes, 4})));
  return with_io_context(sink.write({bytes + 4, 4}));
}

Result<uint64_t> FormatId::read(ByteSource& source) {
  uint8_t bytes[kSize];
  TAMSIL_TRY(with_io_context(source.read_exact(bytes, 4)));
  TAMSIL_TRY(with_io_context(source.read_exact(bytes + 4, 4)));
  return load_le<uint64_t>(bytes);
}

uint64_t stream_word() { return FormatId::pack(kStreamMagic, stream_format_version()); }

uint64_t dialect_word() { return FormatId::pack(kDialectMagic, dialect_version()); }

std::array<uint8_t, StreamHeader::kSize> StreamHeader::encode() const {
  std::array<uint8_t, kSize> out;
  store_le(out.data(), stream);
  store_le(out.data() + 8, application);
  return out;
}

// `in` must hold 16 readable bytes; neither word's magic is checked here.
StreamHeader StreamHeader::decode(const uint8_t* in) {
  return StreamHeader{load_le<uint64_t>(in), load_le<uint64_t>(in + 8)};
}

Status write_stream_header(ByteSink& sink, uint64_t application) {
  TAMSIL_TRY(FormatId::write(stream_word(), sink));
  return FormatId::write(application, sink);
}

}  // namespace tamsil
