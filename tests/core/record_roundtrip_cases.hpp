// The round trip of a record type through its stored form, as a
// type-parameterised suite: each record_roundtrip_*_test.cpp instantiates it
// for the record types of one group of channels, so that the instances
// compile in several files side by side.
//
// Every record type survives encoding and decoding field for field, its
// stored form is exactly as long as the channel table says, and a channel
// cache decodes a run of slots into what each slot decodes to alone.
#pragma once

#include <gtest/gtest.h>

#include <bit>

#include "core/channel_instances.hpp"
#include "core/channel_table.hpp"
#include "core/record_codecs.hpp"
#include "core/record_test_util.hpp"

namespace tamsil {
namespace {

// Records with padding are filled field by field (an aggregate assignment may
// copy indeterminate padding), so that whole objects compare with memcmp.
// Distinct values everywhere, so that a field stored at a wrong place or not
// at all shows up.
struct Counter {
  uint32_t next = 1;
  float f() { return static_cast<float>(next++) * 1.25f; }
  uint32_t u32() { return 0x01010101u * (next++ % 200 + 1); }
  uint64_t u64() { return 0x0102030405060708ull + 0x1111111111ull * next++; }
  Point3f32 point3() { return {f(), f(), f()}; }
  Vector3f32 vector3() { return {f(), f(), f()}; }
  Point2f32 point2() { return {f(), f()}; }
  Rayf32 ray() { return {point3(), vector3()}; }
  Matrix4f32 matrix() {
    Matrix4f32 m;
    for (float& x : m.m) x = f();
    return m;
  }
  Shape shape(ShapeType type) { return {type, {point3(), point3(), point3()}}; }
};

inline void fill(FrameNumber& r, Counter& n) { r = n.u32(); }
inline void fill(StereoProjections& r, Counter& n) { r = {n.matrix(), n.matrix()}; }
inline void fill(StereoViews& r, Counter& n) { r = {n.matrix(), n.matrix()}; }
inline void fill(CameraPose& r, Counter& n) { r.camera_to_world_matrix = n.matrix(); }
inline void fill(BinocularGaze& r, Counter& n) { r = {n.ray(), n.ray()}; }
inline void fill(CombinedGaze& r, Counter& n) { r.gaze = n.ray(); }
inline void fill(EyeTrackerDeviceTimestamp& r, Counter& n) { r.time_stamp = n.u64(); }
inline void fill(ConvergenceDistance& r, Counter& n) { r.distance_m = n.f(); }
inline void fill(PositionGuide& r, Counter& n) { r = {n.point2(), n.point2()}; }
inline void fill(PupilSizeAbsolute& r, Counter& n) { r = {n.f(), n.f()}; }
inline void fill(BlinkState& r, Counter&) { r = {BlinkStatePerEye_Close, BlinkStatePerEye_Open}; }
inline void fill(EntrancePupilData& r, Counter& n) { r = {n.vector3(), n.vector3()}; }
inline void fill(InstanceLifetime& r, Counter& n) {
  r.instance_id = n.u64();
  r.enabled = 1;
}
inline void fill(ObjectPose& r, Counter& n) {
  r.object_id = n.u64();
  r.frame_transform.local_to_world_matrix = n.matrix();
}
inline void fill(ObjectMesh& r, Counter& n) { r = {n.u64(), n.u64()}; }
inline void fill(MeshDataVorlin& r, Counter& n) { r = {n.u64(), n.u32(), n.u32()}; }
inline void fill(ColliderShape& r, Counter& n) {
  r.collider_id = n.u64();
  r.object_id = n.u64();
  r.collider_type = ColliderType_Trigger;
  r.shape = n.shape(ShapeType_AABB);
}
inline void fill(ColliderPose& r, Counter& n) {
  r.collider_id = n.u64();
  r.frame_transform.local_to_world_matrix = n.matrix();
}
inline void fill(Gizmo3D& r, Counter& n) {
  r.gizmo_id = n.u64();
  r.simple_geometry = n.shape(ShapeType_Triangle);
  r.frame_transform.local_to_world_matrix = n.matrix();
  r.color = {1, 2, 3};
}
inline void fill(ImageDescriptor& r, Counter& n) {
  r.track = 9;
  r.format = ImageFormat_RawMonochromeU8;
  r.dimensions = {n.u32(), n.u32()};
  r.image_data_length = n.u32();
}
inline void fill(EntityLabelID& r, Counter& n) {
  r.entity = n.u64();
  r.label_len = n.u32();
}
inline void fill(ControllerButtonState& r, Counter&) {
  r.device = XRInputDevice_Gamepad;
  uint8_t* first = &r.primary_button;
  for (int i = 0; i < 11; ++i) first[i] = static_cast<uint8_t>(i % 2 == 0);
}
inline void fill(ControllerPose& r, Counter& n) {
  r.device = XRInputDevice_Right;
  r.transform.local_to_world_matrix = n.matrix();
}
inline void fill(VideoInitDescriptorVorlin& r, Counter& n) {
  r.format = VideoFormat_CommonVideoH264v1;
  r.track = VideoTrack_RenderedGame;
  r.dimensions = {n.u32(), n.u32()};
  r.packet_len = n.u32();
}
inline void fill(VideoFrameDescriptorVorlin& r, Counter& n) {
  r.frame_type = FrameType_DependsOnPrior;
  r.depends_on_id = n.u32();
  r.frame_id = n.u32();
  r.has_depends_on_time = 1;
  r.depends_on_time = n.u64();
  r.has_depends_on_frame = 1;
  r.depends_on_frame = n.u32();
  r.packet_len = n.u32();
}

template <class T>
class RecordRoundTrip : public ::testing::Test {};

TYPED_TEST_SUITE_P(RecordRoundTrip);

TYPED_TEST_P(RecordRoundTrip, EveryFieldSurvives) {
  using T = TypeParam;
  T original;
  testing::clear(original);
  Counter counter;
  fill(original, counter);

  const testing::Bytes slot = testing::encode_slot(original);
  const Channel& channel = channel_of<T>();
  ASSERT_EQ(slot.size(), channel.slot);
  // The longest form of every record is its stated length; zeros follow.
  const testing::Bytes padding(slot.begin() + channel.encoded, slot.end());
  EXPECT_EQ(padding, testing::zeros(channel.slot - channel.encoded));

  T decoded;
  testing::clear(decoded);
  const Status status = decode_record_into<T>(slot, decoded);
  ASSERT_TRUE(status.ok()) << status.error().render();
  EXPECT_TRUE(testing::same_bytes(original, decoded));
}

// Records stored as their own bytes are encoded and decoded by copying them
// whole: the same bytes as the walk over their fields, also for a stored form
// cut short (the walk's error, with the fields before the cut written).
TYPED_TEST_P(RecordRoundTrip, CopyingGivesWhatTheFieldWalkGives) {
  using T = TypeParam;
  T original;
  testing::clear(original);
  Counter counter;
  fill(original, counter);
  const RecordLayout& layout = record_layout<T>();
  const Channel& channel = channel_of<T>();

  testing::Bytes copied(channel.slot, 0xEE);
  testing::Bytes walked(channel.slot, 0xEE);
  ASSERT_TRUE(encode_record(original, copied).ok());
  ASSERT_TRUE(encode_fields(layout, &original, walked).ok());
  EXPECT_EQ(copied, walked);

  for (size_t length : {size_t{channel.slot}, size_t{layout.max_encoded}, size_t{3}, size_t{0}}) {
    SCOPED_TRACE(length);
    const std::span<const uint8_t> in = std::span<const uint8_t>(walked).first(length);
    T by_copy;
    T by_walk;
    testing::clear(by_copy);
    testing::clear(by_walk);
    const Status copy_status = decode_record_into<T>(in, by_copy);
    const Status walk_status = decode_fields(layout, in, &by_walk);
    ASSERT_EQ(copy_status.ok(), walk_status.ok());
    if (!walk_status.ok()) {
      EXPECT_EQ(copy_status.error().message(), walk_status.error().message());
    }
    EXPECT_TRUE(testing::same_bytes(by_copy, by_walk));
  }
}

// A channel cache decodes a run of slots into the records that decoding each
// slot alone gives, byte for byte, whether it copies the run whole (records
// stored as their own bytes) or walks it slot by slot.
TYPED_TEST_P(RecordRoundTrip, ACacheStoresWhatEachSlotDecodesTo) {
  using T = TypeParam;
  const Channel& channel = channel_of<T>();
  testing::Bytes slots;
  for (uint32_t start : {1u, 40u, 90u}) {
    T record;
    testing::clear(record);
    Counter counter{start};
    fill(record, counter);
    const testing::Bytes slot = testing::encode_slot(record);
    slots.insert(slots.end(), slot.begin(), slot.end());
  }
  ChannelCache<T> cache = make_channel_cache<T>();
  const TrackHandle handle = make_handle(1, channel.slot);
  ASSERT_TRUE(cache.ingest(DescriptorItem{channel.cls, channel.prop, 0, 1, handle, 0}).ok());
  const std::vector<int64_t> times{1, 2, 3};
  ASSERT_TRUE(cache.ingest(DataItem{times, slots, handle}).ok());
  const std::optional<TrackView<T>> track = cache.track(handle);
  ASSERT_TRUE(track.has_value());
  ASSERT_EQ(track->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    T alone;
    testing::clear(alone);
    ASSERT_TRUE(
        decode_record_into<T>(std::span<const uint8_t>(slots).subspan(i * channel.slot), alone)
            .ok());
    EXPECT_TRUE(testing::same_bytes(track->records[i], alone)) << i;
  }
}

REGISTER_TYPED_TEST_SUITE_P(RecordRoundTrip, EveryFieldSurvives, CopyingGivesWhatTheFieldWalkGives,
                            ACacheStoresWhatEachSlotDecodesTo);

}  // namespace
}  // namespace tamsil
