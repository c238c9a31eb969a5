// RecordKind and RecordHeader: the 5 bytes in front of every record body, a
// kind byte and the body's length as a u32 (the 5 bytes not counted).
//
// Kinds 1 to 5 are written by this library; 0 is never written (a reader
// refuses it with "Format wrong"), and 6 to 255 are refused as unknown by
// decode. The end record (kind 5) has an empty body and closes a stream that
// was shut down in order; readers do not require it.
#pragma once

#include <array>
#include <cstdint>

#include "common/result.hpp"
#include "stream/byte_sink.hpp"
#include "stream/byte_source.hpp"

namespace tamsil {

enum class RecordKind : uint8_t {
  None = 0,
  Array = 1,
  Descriptors = 2,
  Payload = 3,
  CompressedBlock = 4,
  End = 5,
};

// The kind for 0 to 5; "Recording type unknown " + the value for 6 and above.
Result<RecordKind> record_kind_from_byte(uint8_t byte);
inline uint8_t record_kind_to_byte(RecordKind kind) { return static_cast<uint8_t>(kind); }

struct RecordHeader {
  static constexpr size_t kSize = 5;

  RecordKind kind;
  uint32_t length;

  std::array<uint8_t, kSize> encode() const;
  // Fails only for an unknown kind byte.
  static Result<RecordHeader> decode(const uint8_t* in);
};

// The kind byte by a 1-byte write, then the length by a 4-byte write; a
// failure comes behind the "I/O error" marker and ends the operation.
Status write_record_header(ByteSink& sink, RecordKind kind, uint32_t length);

// Reads the 5 header bytes, then decodes them: a header cut short is "I/O
// error" caused by the unexpected end, a complete one with an unknown kind is
// "Recording type unknown N" without that marker.
Result<RecordHeader> read_record_header(ByteSource& source);

// The end record 05 00 00 00 00, as a 1-byte and a 4-byte write; the second is
// skipped when the first fails. Errors as for write_record_header.
Status write_end_record(ByteSink& sink);

}  // namespace tamsil
