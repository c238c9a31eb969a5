/*
 * Pins down how a track handle packs into 64 bits and how a descriptor travels from caller input
 * to its 96-byte record. A spec comes from `make_untyped`, which checks the names, or from
 * `from_ffi`, which does not check their characters. `from_spec` then applies the length and size
 * rules and builds the record that `encode` and `decode` convert to and from bytes. Error texts
 * are compared in full, so changing one breaks these tests.
 */
#include "stream/format/descriptor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "stream/track_handle.hpp"

namespace tamsil {
namespace {

TEST(TrackHandleTest, U64Form) {
  const TrackHandle handle = make_handle(3, 24);
  EXPECT_EQ(handle_to_u64(handle), 3 * (uint64_t{1} << 32) + 24);
  TrackHandle flagged = handle;
  flagged._unused1 = 0xAB;
  flagged._unused2 = 0xCD;
  // From the low end: the size 24 (0x0018) takes 16 bits, `_unused1` and `_unused2` take 8 each,
  // and the index 3 fills the upper 32.
  EXPECT_EQ(handle_to_u64(flagged), 0x00000003CDAB0018u);
  EXPECT_EQ(handle_from_u64(0x00000003CDAB0018u), flagged);
  EXPECT_FALSE(flagged == handle);
  std::unordered_set<TrackHandle, TrackHandleHash> set = {handle, flagged, make_handle(3, 24)};
  // Three handles go in, but the first and last are equal. The flagged one stays separate, so
  // equality must include the unused fields.
  EXPECT_EQ(set.size(), 2u);
}

TEST(DescriptorSpecTest, IdentifierRule) {
  struct Case {
    std::string cls;
    std::string prop;
    std::string error;  // empty when accepted
  };
  // Empty names pass, while an upper-case letter, a space, a hyphen or a byte above 127 is
  // refused. The message prints both names as decimal byte values, even if just one is bad: "a b"
  // becomes [97, 32, 98].
  const Case cases[] = {
      {"gaze", "combined", ""},
      {"", "", ""},
      {"object_3", "pose9", ""},
      {"gaze", "Combined",
       "Invalid identifier provided [103, 97, 122, 101] or [67, 111, 109, 98, 105, 110, 101, "
       "100]"},
      {"a b", "", "Invalid identifier provided [97, 32, 98] or []"},
      {"x", "\xff", "Invalid identifier provided [120] or [255]"},
      {"a-", "b", "Invalid identifier provided [97, 45] or [98]"},
  };
  for (const Case& c : cases) {
    const Result<DescriptorSpec> spec = DescriptorSpec::make_untyped(c.cls, c.prop, 1, 2, 4);
    if (c.error.empty()) {
      ASSERT_TRUE(spec.ok()) << c.cls << "/" << c.prop;
      EXPECT_EQ(spec->cls, c.cls);
      EXPECT_EQ(spec->prop, c.prop);
      EXPECT_EQ(spec->well_known_type, uint32_t{WellKnownType_Unknown});
    } else {
      ASSERT_FALSE(spec.ok()) << c.cls << "/" << c.prop;
      EXPECT_EQ(spec.error().message(), c.error);
    }
  }
}

TEST(DescriptorSpecTest, FromFfiChecksOnlyPresence) {
  // `make_untyped` would refuse these names for their upper-case letters, the space and the
  // exclamation mark.
  Descriptor descriptor{"Game Object", "Colour!", 7, 8, 12, WellKnownType_F32};
  const Result<DescriptorSpec> spec = DescriptorSpec::from_ffi(descriptor);
  ASSERT_TRUE(spec.ok());
  EXPECT_EQ(spec->cls, "Game Object");
  EXPECT_EQ(spec->prop, "Colour!");
  EXPECT_EQ(spec->entity_id, 7u);
  EXPECT_EQ(spec->user, 8u);
  EXPECT_EQ(spec->len, 12);
  EXPECT_EQ(spec->well_known_type, uint32_t{WellKnownType_F32});

  Descriptor no_prop = descriptor;
  no_prop.prop = nullptr;
  EXPECT_EQ(DescriptorSpec::from_ffi(no_prop).error().message(), "Prop not set");
  Descriptor neither = no_prop;
  neither.cls = nullptr;
  // With both pointers null the class is reported, so it is checked before the property.
  EXPECT_EQ(DescriptorSpec::from_ffi(neither).error().message(), "Class not set");
}

TEST(DescriptorRecordTest, NameLengths) {
  const std::string name32(32, 'a');
  const std::string name33(33, 'a');
  struct Case {
    std::string cls;
    std::string prop;
    bool accepted;
  };
  // Each name has a field of 32 bytes in the record. A name may fill it completely, without a
  // terminator, because its length is stored separately.
  const Case cases[] = {
      {name32, "p", true}, {"", "", true}, {name33, "p", false}, {"c", name33, false}};
  for (const Case& c : cases) {
    const DescriptorSpec spec{c.cls, c.prop, 1, 2, WellKnownType_Unknown, 4};
    const Result<DescriptorRecord> record = DescriptorRecord::from_spec(spec, 1);
    if (c.accepted) {
      ASSERT_TRUE(record.ok());
      EXPECT_EQ(record->class_name(), c.cls);
      EXPECT_EQ(record->prop_name(), c.prop);
      EXPECT_EQ(record->class_length, c.cls.size());
    } else {
      ASSERT_FALSE(record.ok());
      EXPECT_EQ(record.error().message(), "Mismatching parameters.");
    }
  }
}

TEST(DescriptorRecordTest, ElementSizeZeroIsRefused) {
  const DescriptorSpec spec{"cls", "prop", 1, 2, WellKnownType_Unknown, 0};
  const Result<DescriptorRecord> record = DescriptorRecord::from_spec(spec, 1);
  ASSERT_FALSE(record.ok());
  EXPECT_EQ(record.error().message(), "Mismatching parameters.");
}

TEST(DescriptorRecordTest, ExactBytes) {
  const DescriptorSpec spec{"gaze", "combined", 0x1122334455667788u, 9, WellKnownType_F32, 24};
  const Result<DescriptorRecord> record = DescriptorRecord::from_spec(spec, 3);
  ASSERT_TRUE(record.ok());
  uint8_t bytes[DescriptorRecord::kSize];
  // The filler exposes any byte that `encode` leaves unwritten, since padding and reserved bytes
  // are expected to be 0.
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  record->encode(bytes);

  std::vector<uint8_t> expected(96, 0);
  std::copy_n("gaze", 4, expected.begin());
  // The property field starts at 32 whatever the length of the class name, and the fixed part
  // follows at 64.
  std::copy_n("combined", 8, expected.begin() + 32);
  const uint8_t tail[] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // entity
                          9,    0,    0,    0,    0,    0,    0,    0,     // user
                          0x18, 0,    0,    0,    3,    0,    0,    0,     // handle
                          1,    0,    0,    0,                             // well-known type
                          4,    8,    0,    0};                            // lengths, reserved
  std::copy(std::begin(tail), std::end(tail), expected.begin() + 64);
  EXPECT_EQ(std::vector<uint8_t>(std::begin(bytes), std::end(bytes)), expected);

  const Result<DescriptorRecord> decoded = DescriptorRecord::decode(bytes);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->class_name(), "gaze");
  EXPECT_EQ(decoded->prop_name(), "combined");
  EXPECT_EQ(decoded->entity_id, spec.entity_id);
  EXPECT_EQ(decoded->user, 9u);
  EXPECT_EQ(decoded->handle, make_handle(3, 24));
  EXPECT_EQ(decoded->well_known_type, 1u);
}

TEST(DescriptorRecordTest, DecodeRefusesNameLengthsAbove32) {
  // These offsets hold the lengths of the class and property names. A value of 33 would reach
  // beyond the name's field, so it is refused.
  for (size_t at : {92u, 93u}) {
    uint8_t bytes[DescriptorRecord::kSize] = {};
    bytes[at] = 32;
    // The other bytes are zero, so `decode` accepts an element size of 0, which `from_spec`
    // refuses.
    EXPECT_TRUE(DescriptorRecord::decode(bytes).ok());
    bytes[at] = 33;
    const Result<DescriptorRecord> decoded = DescriptorRecord::decode(bytes);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().message(), "Recording corrupt");
  }
}

}  // namespace
}  // namespace tamsil
