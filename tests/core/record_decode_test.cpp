// Decoding stored elements: the checks, their messages, which of several
// faults of one element is reported, and the bytes a decoder never reads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/record_codecs.hpp"
#include "core/record_test_util.hpp"

namespace tamsil {
namespace {

using testing::Bytes;
using testing::decode_error;
using testing::hex;

// Sixteen bytes: a four-byte device index of 1, eleven button bytes at offsets 4 to 14 and one
// padding byte at offset 15. The cases below damage single bytes of it by offset.
Bytes valid_button_state() { return hex("01000000 0000000000000000000000 00"); }
// The two variant indices lie at offsets 16 (collider type) and 20 (shape). Everything else stays
// zero, which decodes as valid ids and coordinates.
Bytes valid_collider() {
  Bytes slot(64, 0);
  slot[20] = 2;  // Triangle
  return slot;
}

// Each case wraps its decode in a closure returning text, so records of different types fit into
// one table.
struct DecodeCase {
  const char* name;
  std::function<std::string()> decode;
  std::string expected;
};

// Works on its own copy, so calls can be nested to put several faults into one record. The checked
// at() turns a wrong offset into an exception instead of a write past the buffer.
Bytes with(Bytes bytes, size_t offset, uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

// The length must not exceed the size of the input, because resize would then append zeros instead
// of cutting.
Bytes cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

TEST(RecordDecode, ReportsTheFirstFaultyFieldWithItsMessage) {
  // The boolean is at offset 8, behind the eight-byte id. Cutting to 8 bytes therefore removes
  // exactly the boolean and the padding.
  const Bytes lifetime = hex("0100000000000000 01 00000000000000");
  const DecodeCase cases[] = {
      {"shape index 5", [] { return decode_error<ColliderShape>(with(valid_collider(), 20, 5)); },
       "Invalid value 5, expected variant index 0 <= i < 5"},
      {"collider type index 2",
       [] { return decode_error<ColliderShape>(with(valid_collider(), 16, 2)); },
       "Invalid value 2, expected variant index 0 <= i < 2"},
      {"gizmo shape index 255", [] { return decode_error<Gizmo3D>(with(Bytes(120, 0), 8, 0xFF)); },
       "Invalid value 255, expected variant index 0 <= i < 5"},
      {"boolean byte 2", [&] { return decode_error<InstanceLifetime>(with(lifetime, 8, 2)); },
       "Invalid boolean value 2"},
      {"left blink index 3", [] { return decode_error<BlinkState>(hex("03000000 00000000")); },
       "Invalid value 3, expected variant index 0 <= i < 3"},
      {"right blink index 3", [] { return decode_error<BlinkState>(hex("02000000 03000000")); },
       "Invalid value 3, expected variant index 0 <= i < 3"},
      {"a large index in decimal",
       [] { return decode_error<BlinkState>(hex("00000000 ffffffff")); },
       "Invalid value 4294967295, expected variant index 0 <= i < 3"},
      {"image format index 2 at offset 1",
       [] { return decode_error<ImageDescriptor>(with(Bytes(20, 0), 1, 2)); },
       "Invalid value 2, expected variant index 0 <= i < 2"},
      {"controller device index 5",
       [] { return decode_error<ControllerPose>(with(Bytes(68, 0), 0, 5)); },
       "Invalid value 5, expected variant index 0 <= i < 5"},
      {"button byte 255",
       [] { return decode_error<ControllerButtonState>(with(valid_button_state(), 9, 0xFF)); },
       "Invalid boolean value 255"},
      {"empty frame number", [] { return decode_error<FrameNumber>({}); },
       "Unexpected end of data"},
      {"lifetime without its boolean",
       [&] { return decode_error<InstanceLifetime>(cut(lifetime, 8)); }, "Unexpected end of data"},
      {"matrix cut short", [] { return decode_error<CameraPose>(Bytes(63, 0)); },
       "Unexpected end of data"},
      // Several faults: the fields are read in order and the first faulty one counts.
      {"device before buttons",
       [] {
         // Device index 7 and a 2 in the third button byte are both invalid. The message must name
         // 7, since the device is read first.
         return decode_error<ControllerButtonState>(with(with(valid_button_state(), 0, 7), 6, 2));
       },
       "Invalid value 7, expected variant index 0 <= i < 5"},
      {"bad button before the end",
       [] {
         // The bad byte at offset 5 is the second button and the data ends at offset 10, so the
         // decoder meets the invalid 3 before it runs out of bytes.
         return decode_error<ControllerButtonState>(cut(with(valid_button_state(), 5, 3), 10));
       },
       "Invalid boolean value 3"},
      {"end inside the buttons",
       [] { return decode_error<ControllerButtonState>(cut(valid_button_state(), 10)); },
       "Unexpected end of data"},
      {"end inside an index is no invalid value",
       [] { return decode_error<ColliderShape>(cut(with(valid_collider(), 20, 9), 22)); },
       "Unexpected end of data"},
      {"collider type before shape",
       [] { return decode_error<ColliderShape>(with(with(valid_collider(), 16, 3), 20, 9)); },
       "Invalid value 3, expected variant index 0 <= i < 2"},
  };
  // The closures capture the local lifetime bytes by reference, so they have to run inside this
  // test.
  for (const DecodeCase& c : cases) EXPECT_EQ(c.decode(), c.expected) << c.name;
}

TEST(RecordDecode, ErrorsAreDamageNotTheEndOfTheStream) {
  FrameNumber out = 0;
  // A frame number takes four bytes and gets two. The failure must not look like the end of a
  // stream, nor carry I/O context or causes.
  const Status status = decode_record_into(Bytes{1, 2}, out);
  ASSERT_FALSE(status.ok());
  EXPECT_FALSE(status.error().is_unexpected_eof());
  EXPECT_FALSE(status.error().has_io_context());
  EXPECT_EQ(status.error().cause_count(), 0u);
}

TEST(RecordDecode, PaddingIsNeverLookedAt) {
  // Seven 0xFF bytes follow the boolean. They would be refused if they were read as booleans.
  auto lifetime = decode_record<InstanceLifetime>(hex("0900000000000000 00 ffffffffffffff"));
  ASSERT_TRUE(lifetime.ok()) << lifetime.error().render();
  EXPECT_EQ(lifetime->instance_id, 9u);
  EXPECT_EQ(lifetime->enabled, 0);

  Bytes button = valid_button_state();
  // Offset 15 is the first byte behind the eleven buttons. One button too many in the layout would
  // report an invalid boolean 255 here.
  button[15] = 0xFF;
  EXPECT_EQ(decode_error<ControllerButtonState>(button), "ok");
}

// Every channel's record decodes from exactly its stored length: the buffer
// ends there, so a read behind it would show under AddressSanitizer. One byte
// less is too short.
TEST(RecordDecode, ReadsExactlyTheStoredLength) {
  for (const Channel& channel : kChannels) {
    const RecordLayout& layout = *channel.layout;
    // Room for the decoded C struct, whose size may differ from that of the stored form.
    std::vector<uint8_t> record(layout.c_size);
    // An allocation of exactly min_encoded bytes leaves no spare capacity that could hide a read
    // past the end.
    auto exact = std::make_unique<uint8_t[]>(layout.min_encoded);
    // Zero is a valid variant index and a valid boolean, so a zeroed buffer has to decode for
    // every channel in its shortest form.
    std::fill_n(exact.get(), layout.min_encoded, 0);
    EXPECT_TRUE(decode_fields(layout, std::span<const uint8_t>(exact.get(), layout.min_encoded),
                              record.data())
                    .ok())
        << layout.name;
    // Relies on min_encoded being at least 1, as the unsigned subtraction would otherwise wrap
    // round to a huge length.
    const Status shorter = decode_fields(
        layout, std::span<const uint8_t>(exact.get(), layout.min_encoded - 1u), record.data());
    EXPECT_EQ(testing::error_text(shorter), "Unexpected end of data") << layout.name;
  }
}

}  // namespace
}  // namespace tamsil
