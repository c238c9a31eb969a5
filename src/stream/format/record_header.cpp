/*
 * Converts the five bytes in front of a record body to and from a RecordHeader. Writing takes two
 * sink calls, reading a single one, and decoding checks the kind byte but accepts whatever length
 * follows it.
 */
#include "stream/format/record_header.hpp"

#include "common/str_cat.hpp"
#include "stream/endian.hpp"
#include "stream/io_context.hpp"

namespace tamsil {

Result<RecordKind> record_kind_from_byte(uint8_t byte) {
  // The kinds run from 0 to 5 without a gap, so one comparison with the last covers them; a kind
  // added after End would be refused until this bound moves.
  if (byte > record_kind_to_byte(RecordKind::End)) {
    return Error::message(cat("Recording type unknown ", byte));
  }
  return static_cast<RecordKind>(byte);
}

std::array<uint8_t, RecordHeader::kSize> RecordHeader::encode() const {
  std::array<uint8_t, kSize> out;
  out[0] = record_kind_to_byte(kind);
  store_le(out.data() + 1, length);
  return out;
}

Result<RecordHeader> RecordHeader::decode(const uint8_t* in) {
  const RecordKind kind = TAMSIL_TRY(record_kind_from_byte(in[0]));
  return RecordHeader{kind, load_le<uint32_t>(in + 1)};
}

Status write_record_header(ByteSink& sink, RecordKind kind, uint32_t length) {
  const auto bytes = RecordHeader{kind, length}.encode();
  TAMSIL_TRY(with_io_context(sink.write({bytes.data(), 1})));
  return with_io_context(sink.write({bytes.data() + 1, 4}));
}

Result<RecordHeader> read_record_header(ByteSource& source) {
  uint8_t bytes[RecordHeader::kSize];
  TAMSIL_TRY(with_io_context(source.read_exact(bytes, sizeof bytes)));
  return RecordHeader::decode(bytes);
}

Status write_end_record(ByteSink& sink) { return write_record_header(sink, RecordKind::End, 0); }

}  // namespace tamsil
