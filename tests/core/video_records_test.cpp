// The two video records: their stored bytes, how they are built from a
// caller's frame, and their decoding checks.
#include "core/video_records.hpp"

#include <gtest/gtest.h>

#include "core/channel_table.hpp"
#include "core/record_test_util.hpp"

namespace tamsil {
namespace {

using testing::Bytes;
using testing::concat;
using testing::decode_error;
using testing::encode_slot;
using testing::hex;
using testing::zeros;

// The encoding tests build a record with make_video_init_record or make_video_frame_record, encode
// it into a slot and compare the whole slot with hand-written little-endian bytes, so a moved
// field or a stray byte in the tail fails. The decoding tests go the other way, from bytes to
// fields or to an error text. The init tests take their input from caller_frame, which casts plain
// numbers to the enums so that values without an enumerator can be passed too.
VideoFrameDescriptor caller_frame(uint32_t track, uint32_t format) {
  VideoFrameDescriptor frame = testing::zeroed<VideoFrameDescriptor>();
  frame.track = static_cast<VideoTrack>(track);
  frame.format = static_cast<VideoFormat>(format);
  frame.dimensions = {1920, 1080};
  frame.common_meta.frame_type = FrameType_Init;
  return frame;
}

// Five 4-byte values fill the slot with no tail: format, track, width 0x780 = 1920, height 0x438 =
// 1080, and the second argument, 4. Format and track are both 1 here, so their order is pinned
// only by the init cases of RefusesDamagedRecords.
TEST(VideoInitRecord, IsTwentyBytesFillingItsSlot) {
  const VideoInitDescriptorVorlin init = make_video_init_record(
      caller_frame(VideoTrack_RenderedGame, VideoFormat_CommonVideoH264v1), 4);
  EXPECT_EQ(encode_slot(init), hex("01000000 01000000 80070000 38040000 04000000"));
}

// Track 5 and format 7 become 0 while the record is built, not while it is encoded, so encoding
// never meets an index it would have to refuse. The dimensions pass through unchanged.
TEST(VideoInitRecord, ValuesOtherThanOneBecomeUnknown) {
  const VideoInitDescriptorVorlin init = make_video_init_record(caller_frame(5, 7), 0);
  EXPECT_EQ(init.track, VideoTrack_Unknown);
  EXPECT_EQ(init.format, VideoFormat_Unknown);
  EXPECT_EQ(encode_slot(init), hex("00000000 00000000 80070000 38040000 00000000"));
}

TEST(VideoFrameRecord, DependsOnPriorCarriesItsDependencyTwice) {
  // Frame 2 at 200 depends on key frame 1 recorded at 100; its packet has 3 bytes.
  const VideoFrameDescriptorVorlin frame =
      make_video_frame_record(FrameType_DependsOnPrior, 2, VideoDependency{1, 100}, 3);
  // In order: type 3, the extra id 1, frame id 2, tag 1 with the time 100 (0x64) in eight bytes,
  // tag 1 with frame 1, packet length 3. That is 4+4+4+1+8+1+4+4 = 30 bytes, and zeros fill the
  // slot up to 40.
  EXPECT_EQ(encode_slot(frame),
            concat(hex("03 00 00 00 01 00 00 00 02 00 00 00 01 64 00 00 00 00 00 00 00 01 01 00 "
                       "00 00 03 00 00 00"),
                   zeros(10)));
}

TEST(VideoFrameRecord, OnlyDependsOnPriorStoresTheExtraId) {
  // A key frame that names itself: both options, no extra u32.
  const VideoFrameDescriptorVorlin self =
      make_video_frame_record(FrameType_KeyFrame, 5, VideoDependency{5, -1}, 0);
  // Without the extra id the frame id moves up to offset 4, so the record takes 26 bytes and
  // leaves 14 zeros. The time -1 is stored as eight ff bytes.
  EXPECT_EQ(encode_slot(self),
            concat(hex("02000000 05000000 01 ffffffffffffffff 01 05000000 00000000"), zeros(14)));

  // Without a dependency: the shortest form, 14 bytes.
  const VideoFrameDescriptorVorlin plain =
      make_video_frame_record(FrameType_Unknown, 7, std::nullopt, 0x0A0B0C0D);
  // An absent option takes one 0 tag and no value bytes: 4+4+1+1+4 = 14. The packet length has
  // four different bytes so that a wrong byte order would show.
  EXPECT_EQ(encode_slot(plain), concat(hex("00000000 07000000 00 00 0d0c0b0a"), zeros(26)));
}

TEST(VideoFrameRecord, FrameTypeWithoutVariantIsRefused) {
  const VideoFrameDescriptorVorlin frame =
      make_video_frame_record(static_cast<FrameType>(4), 1, std::nullopt, 0);
  // The slot starts as 0xAA so that the last check can tell a cleared slot from an untouched one:
  // a refused encode must leave 40 zeros, with no part of the record behind.
  Bytes slot(40, 0xAA);
  EXPECT_EQ(testing::error_text(encode_record(frame, slot)), "Mismatching parameters.");
  EXPECT_EQ(slot, zeros(40));
}

TEST(VideoFrameRecord, DecodesWhatWasStored) {
  const VideoFrameDescriptorVorlin original =
      make_video_frame_record(FrameType_DependsOnPrior, 2, VideoDependency{1, -5}, 3);
  auto decoded = decode_record<VideoFrameDescriptorVorlin>(encode_slot(original));
  ASSERT_TRUE(decoded.ok()) << decoded.error().render();
  EXPECT_EQ(decoded->frame_type, FrameType_DependsOnPrior);
  EXPECT_EQ(decoded->depends_on_id, 1u);
  EXPECT_EQ(decoded->frame_id, 2u);
  EXPECT_EQ(decoded->has_depends_on_time, 1);
  // The field holds the time as an unsigned value, so a negative time needs the cast back to
  // compare as -5.
  EXPECT_EQ(static_cast<int64_t>(decoded->depends_on_time), -5);
  EXPECT_EQ(decoded->has_depends_on_frame, 1);
  EXPECT_EQ(decoded->depends_on_frame, 1u);
  EXPECT_EQ(decoded->packet_len, 3u);

  // Without the optional values, the fields behind them read as absent and zero.
  Bytes slot(40, 0xFF);
  // These 14 bytes are laid over a slot of 0xFF. A decoder that read on past the packet length, or
  // took the absent values from the bytes behind, would return ff instead of the expected zeros.
  const Bytes stored = hex("02000000 09000000 00 00 01000000");
  std::copy(stored.begin(), stored.end(), slot.begin());
  auto key = decode_record<VideoFrameDescriptorVorlin>(slot);
  ASSERT_TRUE(key.ok()) << key.error().render();
  EXPECT_EQ(key->depends_on_id, 0u);
  EXPECT_EQ(key->frame_id, 9u);
  EXPECT_EQ(key->has_depends_on_time, 0);
  EXPECT_EQ(key->depends_on_time, 0u);
  EXPECT_EQ(key->has_depends_on_frame, 0);
  EXPECT_EQ(key->packet_len, 1u);
}

TEST(VideoRecordDecode, RefusesDamagedRecords) {
  // Offsets in this valid 30-byte record: type 0, extra id 4, frame id 8, time tag 12, time 13 to
  // 20, frame tag 21, frame 22, packet length 26. The cases overwrite one tag in a copy or cut the
  // bytes short: 20 bytes hold seven of the time's eight, and 6 bytes end halfway through the
  // extra id.
  const Bytes dop = hex("03000000 01000000 02000000 01 6400000000000000 01 01000000 03000000");
  const struct {
    const char* name;
    std::string actual;
    std::string expected;
  } cases[] = {
      {"frame type index 4",
       decode_error<VideoFrameDescriptorVorlin>(concat(hex("04000000"), zeros(36))),
       "Invalid value 4, expected variant index 0 <= i < 4"},
      {"time tag 2", decode_error<VideoFrameDescriptorVorlin>([&] {
         Bytes b = dop;
         b[12] = 2;
         return b;
       }()),
       "Invalid option tag 2"},
      {"frame tag 7", decode_error<VideoFrameDescriptorVorlin>([&] {
         Bytes b = dop;
         b[21] = 7;
         return b;
       }()),
       "Invalid option tag 7"},
      {"end inside the depends-on time",
       decode_error<VideoFrameDescriptorVorlin>(Bytes(dop.begin(), dop.begin() + 20)),
       "Unexpected end of data"},
      {"end before the extra id",
       decode_error<VideoFrameDescriptorVorlin>(Bytes(dop.begin(), dop.begin() + 6)),
       "Unexpected end of data"},
      {"init format index 2",
       decode_error<VideoInitDescriptorVorlin>(concat(hex("02000000 01000000"), zeros(12))),
       "Invalid value 2, expected variant index 0 <= i < 2"},
      {"init track index 2",
       decode_error<VideoInitDescriptorVorlin>(concat(hex("01000000 02000000"), zeros(12))),
       "Invalid value 2, expected variant index 0 <= i < 2"},
      {"init cut short", decode_error<VideoInitDescriptorVorlin>(zeros(19)),
       "Unexpected end of data"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(VideoEntity, RenderedGameIsTwoAndEveryOtherTrackOne) {
  EXPECT_EQ(video_entity_id(VideoTrack_RenderedGame), 2u);
  EXPECT_EQ(video_entity_id(VideoTrack_Unknown), 1u);
  EXPECT_EQ(video_entity_id(7), 1u);
}

}  // namespace
}  // namespace tamsil
