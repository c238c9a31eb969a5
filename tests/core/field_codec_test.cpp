// The field walker on layouts of its own: runs that must not merge across a
// gap in the C record, and a value stored only under a condition.
#include "core/field_codec.hpp"

#include <gtest/gtest.h>

#include <cstddef>

#include "core/record_test_util.hpp"

namespace tamsil {
namespace {

using testing::Bytes;
using testing::hex;

struct Gapped {
  uint32_t a;
  uint32_t skipped;  // not part of the stored form
  uint32_t b;
  uint32_t c;
};
inline constexpr auto kGappedDeclared =
    fields(u32s(offsetof(Gapped, a)), u32s(offsetof(Gapped, b)), u32s(offsetof(Gapped, c)));
// Offsets are 0, 8 and 12: a ends at 4, short of b at 8, while b ends at 12 where c starts. The
// merged count is a template argument, so the declared list must stay constexpr.
inline constexpr auto kGappedFields = merge_runs<merged_count(kGappedDeclared)>(kGappedDeclared);
inline constexpr RecordLayout kGapped = make_layout<Gapped>("Gapped", kGappedFields);
static_assert(kGappedFields.size() == 2, "b and c merge, a stays apart");

TEST(FieldCodec, RunsDoNotSwallowFieldsOutsideTheLayout) {
  Gapped in{1, 0xDEAD, 2, 3};
  // The 0xAA fill makes a stored byte that encoding leaves unwritten show up in the comparison.
  Bytes slot(12, 0xAA);
  ASSERT_TRUE(encode_fields(kGapped, &in, slot).ok());
  EXPECT_EQ(slot, hex("01000000 02000000 03000000"));

  // The 77 must survive decoding, which shows that the gap in the record is left untouched.
  Gapped out{0, 77, 0, 0};
  ASSERT_TRUE(decode_fields(kGapped, slot, &out).ok());
  EXPECT_EQ(out.a, 1u);
  EXPECT_EQ(out.skipped, 77u);
  EXPECT_EQ(out.b, 2u);
  EXPECT_EQ(out.c, 3u);
}

struct Conditional {
  uint32_t mode;
  uint32_t extra;  // stored only in mode 3
  uint8_t flag;
};
inline constexpr auto kConditionalFields =
    fields(enumeration(offsetof(Conditional, mode), kFrameTypeVariants),
           u32_if(offsetof(Conditional, extra), offsetof(Conditional, mode), 3),
           bools(offsetof(Conditional, flag)));
inline constexpr RecordLayout kConditional =
    make_layout<Conditional>("Conditional", kConditionalFields);
// Mode and flag take 4 + 1 bytes; the conditional value adds 4 more.
static_assert(kConditional.min_encoded == 5 && kConditional.max_encoded == 9);

TEST(FieldCodec, ConditionalValueFollowsItsCondition) {
  const struct {
    Conditional in;
    Bytes stored;
  } cases[] = {
      {{3, 0x01020304, 1}, hex("03000000 04030201 01")},
      {{2, 0x01020304, 0}, hex("02000000 00")},
  };
  for (const auto& c : cases) {
    // Sized for the longest form; in mode 2 just the first 5 bytes are compared.
    Bytes slot(9, 0xAA);
    ASSERT_TRUE(encode_fields(kConditional, &c.in, slot).ok());
    EXPECT_EQ(Bytes(slot.begin(), slot.begin() + c.stored.size()), c.stored);
    // Preset to nonzero values, so a zero in extra can come only from decoding.
    Conditional out{9, 9, 9};
    ASSERT_TRUE(decode_fields(kConditional, c.stored, &out).ok());
    EXPECT_EQ(out.mode, c.in.mode);
    // In mode 2 the input's 0x01020304 is not stored, and decoding writes 0 over the preset 9.
    EXPECT_EQ(out.extra, c.in.mode == 3 ? c.in.extra : 0u);
    EXPECT_EQ(out.flag, c.in.flag);
  }
}

}  // namespace
}  // namespace tamsil
