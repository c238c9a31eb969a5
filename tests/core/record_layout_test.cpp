// The stored bytes of single records: offsets, padding, variant indices,
// booleans and float bit patterns.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "common/fault.hpp"
#include "core/record_codecs.hpp"
#include "core/record_test_util.hpp"

namespace tamsil {
namespace {

using testing::Bytes;
using testing::concat;
using testing::encode_slot;
using testing::hex;
using testing::zeros;

// Gives sixteen consecutive values, such as 10 to 25 for a first value of 10, so that a swapped or
// missing element changes the bytes. Whole numbers this small are exact in a float.
Matrix4f32 counting_matrix(float first) {
  Matrix4f32 m;
  for (int i = 0; i < 16; ++i) m.m[i] = first + static_cast<float>(i);
  return m;
}

// Builds the expected bytes by shifting, lowest byte first, so the result doesn't depend on the
// byte order of the host. For example, 1.0f has the bits 0x3F800000 and gives 00 00 80 3f.
Bytes float_bytes(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  return Bytes{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
               static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

// Produces the expected 64 bytes without calling the codec under test, which keeps the comparison
// independent of it.
Bytes matrix_bytes(const Matrix4f32& m) {
  Bytes out;
  for (float f : m.m) out = concat(out, float_bytes(f));
  return out;
}

TEST(RecordLayout, ButtonStateIsDeviceThenElevenBooleanBytes) {
  ControllerButtonState state = testing::zeroed<ControllerButtonState>();
  state.device = XRInputDevice_Left;
  state.menu_button = 1;
  // The menu button is the last of the eleven: ten zero bytes fill offsets 4 to 13, its 1 is at
  // offset 14 and one padding byte completes the sixteen.
  EXPECT_EQ(encode_slot(state), hex("01000000 00000000000000000000 01 00"));

  // Any non-zero byte from the caller is true and is stored as 1.
  state.primary_button = 0x7F;
  // The grip button is stored at offset 13, directly before the menu button, which is still set
  // from above.
  state.grip_button = 0xFF;
  EXPECT_EQ(encode_slot(state), hex("01000000 01 0000000000000000 01 01 00"));
}

TEST(RecordLayout, GizmoColourSitsAt112To114) {
  Gizmo3D gizmo = testing::zeroed<Gizmo3D>();
  gizmo.gizmo_id = 0x1122334455667788;
  gizmo.simple_geometry.shape_type = ShapeType_Line;
  // The second point starts at offset 24: the id takes 8 bytes, the shape index 4 and the first
  // point 12.
  gizmo.simple_geometry.points[1] = {1.0f, 2.0f, 3.0f};
  gizmo.frame_transform.local_to_world_matrix = counting_matrix(10.0f);
  gizmo.color = {255, 128, 0};
  const Bytes slot = encode_slot(gizmo);
  ASSERT_EQ(slot.size(), 120u);
  EXPECT_EQ(Bytes(slot.begin(), slot.begin() + 8), hex("8877665544332211"));
  EXPECT_EQ(Bytes(slot.begin() + 8, slot.begin() + 12), hex("01000000"));  // Line is index 1
  EXPECT_EQ(Bytes(slot.begin() + 24, slot.begin() + 36),
            concat(concat(float_bytes(1.0f), float_bytes(2.0f)), float_bytes(3.0f)));
  // All three points are stored even for a line, so the matrix starts at 12 + 3 * 12 = 48 and ends
  // at 112.
  EXPECT_EQ(Bytes(slot.begin() + 48, slot.begin() + 112),
            matrix_bytes(gizmo.frame_transform.local_to_world_matrix));
  // Three colour bytes are followed by five bytes of padding, up to the slot length of 120.
  EXPECT_EQ(Bytes(slot.begin() + 112, slot.end()), hex("ff8000 0000000000"));
}

TEST(RecordLayout, ImageFormatIndexStartsAtOffsetOne) {
  ImageDescriptor image = testing::zeroed<ImageDescriptor>();
  image.track = 3;
  image.format = ImageFormat_RawMonochromeU8;
  image.dimensions = {640, 480};
  image.image_data_length = 307200;
  // The fields are packed without alignment: the track takes one byte, so the index starts at 1,
  // the width at 5, the height at 9 and the data length at 13. That makes 17 bytes, and three
  // zeros fill the slot to 20. The length 307200 is 0x4B000, stored as 00 b0 04 00.
  EXPECT_EQ(encode_slot(image), hex("03 01000000 80020000 e0010000 00b00400 000000"));
}

TEST(RecordLayout, ColliderStoresTypeAndShapeIndices) {
  ColliderShape collider = testing::zeroed<ColliderShape>();
  collider.collider_id = 7;
  collider.object_id = 9;
  collider.collider_type = ColliderType_Trigger;
  collider.shape.shape_type = ShapeType_Sphere;
  collider.shape.points[0] = {1.0f, 1.0f, 1.0f};
  const Bytes slot = encode_slot(collider);
  ASSERT_EQ(slot.size(), 64u);
  EXPECT_EQ(Bytes(slot.begin(), slot.begin() + 24),
            hex("0700000000000000 0900000000000000 01000000 04000000"));
  // The three points fill offsets 24 to 59, leaving four bytes of padding.
  EXPECT_EQ(Bytes(slot.begin() + 60, slot.end()), zeros(4));

  // Decoding has to turn the stored indices back into enumerators, whose numeric values need not
  // equal the indices.
  auto decoded = decode_record<ColliderShape>(slot);
  ASSERT_TRUE(decoded.ok()) << decoded.error().render();
  EXPECT_EQ(decoded->collider_type, ColliderType_Trigger);
  EXPECT_EQ(decoded->shape.shape_type, ShapeType_Sphere);
}

TEST(RecordLayout, ShapeTypesMapToTheirVariantIndices) {
  const struct {
    ShapeType type;
    uint8_t index;
  } cases[] = {{ShapeType_Point, 0},
               {ShapeType_Line, 1},
               {ShapeType_Triangle, 2},
               {ShapeType_AABB, 3},
               {ShapeType_Sphere, 4}};
  for (const auto& c : cases) {
    ColliderShape collider = testing::zeroed<ColliderShape>();
    // Needed because the zeroed value 0 is not a valid collider type and encoding would refuse it.
    // Physical is stored as index 0 all the same.
    collider.collider_type = ColliderType_Physical;
    collider.shape.shape_type = c.type;
    const Bytes slot = encode_slot(collider);
    EXPECT_EQ(slot[16], 0) << "Physical is index 0";
    // The index takes four bytes, so the three high bytes are checked as well.
    EXPECT_EQ(Bytes(slot.begin() + 20, slot.begin() + 24), (Bytes{c.index, 0, 0, 0}));
    auto decoded = decode_record<ColliderShape>(slot);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->shape.shape_type, c.type);
    EXPECT_EQ(decoded->collider_type, ColliderType_Physical);
  }
}

TEST(RecordLayout, PaddedRecordsEndInZeros) {
  InstanceLifetime lifetime = testing::zeroed<InstanceLifetime>();
  lifetime.instance_id = 0x0102030405060708;
  lifetime.enabled = 1;
  // Eight bytes of id and one boolean are padded with seven zeros to 16.
  EXPECT_EQ(encode_slot(lifetime), hex("0807060504030201 01 00000000000000"));

  EntityLabelID label = testing::zeroed<EntityLabelID>();
  label.entity = 42;
  label.label_len = 5;
  EXPECT_EQ(encode_slot(label), hex("2a00000000000000 05000000 00000000"));

  // Here 8 + 4 + 4 bytes already fill the slot, so nothing is padded.
  MeshDataVorlin mesh{5, 3, 6};
  EXPECT_EQ(encode_slot(mesh), hex("0500000000000000 03000000 06000000"));
}

TEST(RecordLayout, FloatsKeepTheirBitPatterns) {
  CombinedGaze gaze = testing::zeroed<CombinedGaze>();
  // A NaN never compares equal to itself, so this test compares stored bytes and bit patterns
  // instead of float values.
  gaze.gaze.origin.x = std::bit_cast<float>(uint32_t{0x7FC00001});  // NaN with a payload
  // Negative zero equals positive zero as a float. Only the sign bit, seen as 80 in the stored
  // bytes, tells them apart.
  gaze.gaze.origin.y = -0.0f;
  // Arithmetic on a signalling NaN may set its quiet bit and turn 0xFF800001 into 0xFFC00001, so
  // the codec has to move the bits unchanged.
  gaze.gaze.direction.z = std::bit_cast<float>(uint32_t{0xFF800001});  // signalling NaN
  const Bytes slot = encode_slot(gaze);
  EXPECT_EQ(slot, hex("0100c07f 00000080 00000000 00000000 00000000 010080ff"));

  auto decoded = decode_record<CombinedGaze>(slot);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(std::bit_cast<uint32_t>(decoded->gaze.origin.x), 0x7FC00001u);
  EXPECT_EQ(std::bit_cast<uint32_t>(decoded->gaze.origin.y), 0x80000000u);
  EXPECT_EQ(std::bit_cast<uint32_t>(decoded->gaze.direction.z), 0xFF800001u);
}

TEST(RecordLayout, MatricesAreSixteenFloatsInIndexOrder) {
  StereoViews views;
  // The two matrices use separate ranges, 0 to 15 and 100 to 115, so exchanging left and right
  // would show.
  views.left = counting_matrix(0.0f);
  views.right = counting_matrix(100.0f);
  EXPECT_EQ(encode_slot(views), concat(matrix_bytes(views.left), matrix_bytes(views.right)));

  ControllerPose pose;
  pose.device = XRInputDevice_Other;
  pose.transform.local_to_world_matrix = counting_matrix(-8.0f);
  // The matrix follows the four-byte device index directly, which gives 68 bytes.
  EXPECT_EQ(encode_slot(pose),
            concat(hex("04000000"), matrix_bytes(pose.transform.local_to_world_matrix)));
}

// A record whose enumeration holds a value without a variant is refused, so
// that nothing is recorded that a reader could not decode.
TEST(RecordEncodeErrors, ValuesWithoutVariantAreRefused) {
  ColliderShape shape4 = testing::zeroed<ColliderShape>();
  shape4.collider_type = ColliderType_Physical;
  // Although 4 is the stored index of a sphere, it is no enumerator of ShapeType. An encoder that
  // wrote the enumeration's number as the index would wrongly accept it.
  shape4.shape.shape_type = static_cast<ShapeType>(4);
  ColliderShape type0 = testing::zeroed<ColliderShape>();
  // The reverse case: 0 is the stored index of Physical but not a value of the enumeration.
  type0.collider_type = static_cast<ColliderType>(0);
  type0.shape.shape_type = ShapeType_Point;
  Gizmo3D gizmo7 = testing::zeroed<Gizmo3D>();
  gizmo7.simple_geometry.shape_type = static_cast<ShapeType>(7);
  ControllerButtonState device9 = testing::zeroed<ControllerButtonState>();
  device9.device = static_cast<XRInputDevice>(9);
  // The lowest value past the valid device indices 0 to 4, which catches a bound that is off by
  // one.
  ControllerPose device5 = testing::zeroed<ControllerPose>();
  device5.device = static_cast<XRInputDevice>(5);
  // Only the second eye is invalid, so a check of the first field alone would let this record
  // through.
  BlinkState blink3{BlinkStatePerEye_Open, static_cast<BlinkStatePerEye>(3)};
  ImageDescriptor format2 = testing::zeroed<ImageDescriptor>();
  format2.format = static_cast<ImageFormat>(2);
  VideoFrameDescriptorVorlin frame4 = testing::zeroed<VideoFrameDescriptorVorlin>();
  frame4.frame_type = static_cast<FrameType>(4);
  VideoInitDescriptorVorlin init_track2 = testing::zeroed<VideoInitDescriptorVorlin>();
  init_track2.track = static_cast<VideoTrack>(2);

  const auto refused = [](const auto& record) {
    // The slot starts out as 0xAA, so the zeros expected below prove that the encoder cleared it,
    // including fields it may have written before reaching the faulty one.
    Bytes slot(channel_of<std::decay_t<decltype(record)>>().slot, 0xAA);
    const Status status = encode_record(record, slot);
    EXPECT_EQ(testing::error_text(status), "Mismatching parameters.");
    EXPECT_EQ(slot, zeros(slot.size())) << "a refused record leaves no bytes behind";
  };
  refused(shape4);
  refused(type0);
  refused(gizmo7);
  refused(device9);
  refused(device5);
  refused(blink3);
  refused(format2);
  refused(frame4);
  refused(init_track2);
}

TEST(RecordEncodeErrors, ASlotTooShortIsAnInternalFault) {
  // A combined gaze is six floats, 24 bytes, so this slot is one byte short. That throws, whereas
  // a bad enumeration value comes back as a Status.
  Bytes slot(23);
  EXPECT_THROW((void)encode_record(testing::zeroed<CombinedGaze>(), slot), InternalFault);
}

TEST(RecordEncode, ZerosTheWholeSpanBehindTheRecord) {
  Bytes span(40, 0xEE);
  // The record needs four bytes of the 40. The other 36 must lose their 0xEE, so that no old
  // buffer contents remain behind a record.
  ASSERT_TRUE(encode_record(FrameNumber{0x01020304}, span).ok());
  EXPECT_EQ(span, concat(hex("04030201"), zeros(36)));
}

}  // namespace
}  // namespace tamsil
