// Every record type survives encoding and decoding field for field, and its
// stored form is exactly as long as the channel table says.
#include <gtest/gtest.h>

#include <bit>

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
  // Starts at 1 and not 0, so the first f() gives 1.25. A zero would match the cleared object that
  // decoding writes into, and a field lost on the way would go unnoticed.
  uint32_t next = 1;
  float f() { return static_cast<float>(next++) * 1.25f; }
  // The factor runs from 1 to 200, so the product cannot overflow and is never zero. With next at
  // 1 the factor is 2 and the result 0x02020202.
  uint32_t u32() { return 0x01010101u * (next++ % 200 + 1); }
  // The constant gives the bytes of a value different contents, so a wrong byte order shows. With
  // next at 1 the result is 0x0102031516171819.
  uint64_t u64() { return 0x0102030405060708ull + 0x1111111111ull * next++; }
  // Braces evaluate their items from left to right, so the draws have a fixed order: a fresh
  // counter gives 1.25, 2.5, 3.75. The other braced lists here rely on the same rule.
  Point3f32 point3() { return {f(), f(), f()}; }
  Vector3f32 vector3() { return {f(), f(), f()}; }
  Point2f32 point2() { return {f(), f()}; }
  Rayf32 ray() { return {point3(), vector3()}; }
  Matrix4f32 matrix() {
    Matrix4f32 m;
    for (float& x : m.m) x = f();
    return m;
  }
  // Draws three points whatever the type, so the whole shape is filled even for a type that might
  // need less.
  Shape shape(ShapeType type) { return {type, {point3(), point3(), point3()}}; }
};

// One overload per record type, chosen by the type under test. Each expects a record already
// cleared by the caller, since it sets fields only and leaves any padding as it finds it.
void fill(FrameNumber& r, Counter& n) { r = n.u32(); }
void fill(StereoProjections& r, Counter& n) { r = {n.matrix(), n.matrix()}; }
void fill(StereoViews& r, Counter& n) { r = {n.matrix(), n.matrix()}; }
void fill(CameraPose& r, Counter& n) { r.camera_to_world_matrix = n.matrix(); }
void fill(BinocularGaze& r, Counter& n) { r = {n.ray(), n.ray()}; }
void fill(CombinedGaze& r, Counter& n) { r.gaze = n.ray(); }
void fill(EyeTrackerDeviceTimestamp& r, Counter& n) { r.time_stamp = n.u64(); }
void fill(ConvergenceDistance& r, Counter& n) { r.distance_m = n.f(); }
void fill(PositionGuide& r, Counter& n) { r = {n.point2(), n.point2()}; }
void fill(PupilSizeAbsolute& r, Counter& n) { r = {n.f(), n.f()}; }
// Two different states, so that swapped fields do not compare equal.
void fill(BlinkState& r, Counter&) { r = {BlinkStatePerEye_Close, BlinkStatePerEye_Open}; }
void fill(EntrancePupilData& r, Counter& n) { r = {n.vector3(), n.vector3()}; }
void fill(InstanceLifetime& r, Counter& n) {
  r.instance_id = n.u64();
  // Set to 1 because the cleared record already holds 0, which a lost flag would also give.
  r.enabled = 1;
}
void fill(ObjectPose& r, Counter& n) {
  r.object_id = n.u64();
  r.frame_transform.local_to_world_matrix = n.matrix();
}
void fill(ObjectMesh& r, Counter& n) { r = {n.u64(), n.u64()}; }
void fill(MeshDataVorlin& r, Counter& n) { r = {n.u64(), n.u32(), n.u32()}; }
void fill(ColliderShape& r, Counter& n) {
  r.collider_id = n.u64();
  r.object_id = n.u64();
  r.collider_type = ColliderType_Trigger;
  r.shape = n.shape(ShapeType_AABB);
}
void fill(ColliderPose& r, Counter& n) {
  r.collider_id = n.u64();
  r.frame_transform.local_to_world_matrix = n.matrix();
}
void fill(Gizmo3D& r, Counter& n) {
  r.gizmo_id = n.u64();
  r.simple_geometry = n.shape(ShapeType_Triangle);
  r.frame_transform.local_to_world_matrix = n.matrix();
  r.color = {1, 2, 3};
}
void fill(ImageDescriptor& r, Counter& n) {
  r.track = 9;
  r.format = ImageFormat_RawMonochromeU8;
  r.dimensions = {n.u32(), n.u32()};
  r.image_data_length = n.u32();
}
void fill(EntityLabelID& r, Counter& n) {
  r.entity = n.u64();
  r.label_len = n.u32();
}
void fill(ControllerButtonState& r, Counter&) {
  r.device = XRInputDevice_Gamepad;
  uint8_t* first = &r.primary_button;
  // Even indexes get 1 and odd ones 0, so neighbours differ and a shift by one button shows. The
  // first and the last of the eleven are both 1.
  for (int i = 0; i < 11; ++i) first[i] = static_cast<uint8_t>(i % 2 == 0);
}
void fill(ControllerPose& r, Counter& n) {
  r.device = XRInputDevice_Right;
  r.transform.local_to_world_matrix = n.matrix();
}
void fill(VideoInitDescriptorVorlin& r, Counter& n) {
  r.format = VideoFormat_CommonVideoH264v1;
  r.track = VideoTrack_RenderedGame;
  r.dimensions = {n.u32(), n.u32()};
  r.packet_len = n.u32();
}
// Both has_ flags are set, so that the two optional values are present and the record takes its
// longest form.
void fill(VideoFrameDescriptorVorlin& r, Counter& n) {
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

using AllRecords =
    ::testing::Types<FrameNumber, StereoProjections, StereoViews, CameraPose, BinocularGaze,
                     CombinedGaze, EyeTrackerDeviceTimestamp, ConvergenceDistance, PositionGuide,
                     PupilSizeAbsolute, BlinkState, EntrancePupilData, InstanceLifetime, ObjectPose,
                     ObjectMesh, MeshDataVorlin, ColliderShape, ColliderPose, Gizmo3D,
                     ImageDescriptor, EntityLabelID, ControllerButtonState, ControllerPose,
                     VideoInitDescriptorVorlin, VideoFrameDescriptorVorlin>;
// The test body is compiled once for each listed type. A new record type needs an entry in the
// list and a fill() overload.
TYPED_TEST_SUITE(RecordRoundTrip, AllRecords);

TYPED_TEST(RecordRoundTrip, EveryFieldSurvives) {
  using T = TypeParam;
  // Cleared in place and then filled, in that order, so that padding stays zero under the fields.
  // Each type starts with a fresh counter and so draws the same sequence.
  T original;
  testing::clear(original);
  Counter counter;
  fill(original, counter);

  const testing::Bytes slot = testing::encode_slot(original);
  const Channel& channel = channel_of<T>();
  // Stops the test here on a mismatch, because the iterators below are computed from the table's
  // lengths.
  ASSERT_EQ(slot.size(), channel.slot);
  // The longest form of every record is its stated length; zeros follow.
  const testing::Bytes padding(slot.begin() + channel.encoded, slot.end());
  // The slot was filled with 0xAA before encoding, so zeros here prove that the encoder wrote the
  // tail itself. An encoded length of 13 in a slot of 16 would leave three bytes to check; equal
  // lengths leave none.
  EXPECT_EQ(padding, testing::zeros(channel.slot - channel.encoded));

  // Decoding goes into an object cleared here, not into a returned value, so its padding matches
  // that of the original.
  T decoded;
  testing::clear(decoded);
  const Status status = decode_record_into<T>(slot, decoded);
  ASSERT_TRUE(status.ok()) << status.error().render();
  // Compares sizeof(T) bytes, padding included, so a field the decoder skips stays zero and fails.
  EXPECT_TRUE(testing::same_bytes(original, decoded));
}

}  // namespace
}  // namespace tamsil
