// The world recorder: which track each record goes to, the stored elements,
// the payload channels, generic tracks, and what a refused record leaves.
#include "core/world_recorder.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/record_test_util.hpp"
#include "core/support/fake_track_writer.hpp"
#include "core/support/huge_region.hpp"
#include "core/support/recording.hpp"
#include "core/support/sink_log.hpp"
#include "stream/endian.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {
namespace {

using testing::Bytes;
using testing::error_text;
using testing::FakeTrackWriter;
using testing::hex;
using testing::logged_sink;
using testing::parse_recording;
using testing::Recording;
using testing::SinkLog;
using testing::zeroed;

// Most tests drive a WorldRecorder whose sink appends to an in-memory log, then parse that log
// back into descriptions, payloads and samples. Samples stay pending until a flush or close, while
// payloads reach the log during the call, so tests read the log before and after flushing to check
// the order. The string in kinds has one letter per record: D description, P payload, A array of
// samples, B block, E end. The ChannelWriter tests replace the core with FakeTrackWriter, which
// can fail a chosen registration or payload and logs the successful calls as R, P and S.
UserAtTime at(uint64_t user, int64_t time) { return UserAtTime{user, time}; }

// The x value goes into element 12 of the matrix, which tells apart poses that share an object id.
ObjectPose object_pose(uint64_t id, float x) {
  ObjectPose pose = zeroed<ObjectPose>();
  pose.object_id = id;
  pose.frame_transform.local_to_world_matrix.m[12] = x;
  return pose;
}

// The shape type is a plain number so that a test can pass 4, which has no variant and must be
// refused.
ColliderShape collider(uint64_t collider_id, uint64_t object_id, uint32_t shape_type) {
  ColliderShape shape = zeroed<ColliderShape>();
  shape.collider_id = collider_id;
  shape.object_id = object_id;
  shape.collider_type = ColliderType_Physical;
  shape.shape.shape_type = static_cast<ShapeType>(shape_type);
  return shape;
}

ControllerPose controller(uint32_t device) {
  ControllerPose pose = zeroed<ControllerPose>();
  pose.device = static_cast<XRInputDevice>(device);
  return pose;
}

// The claimed length is the caller's own figure for the pixel bytes. Tests set it apart from the
// real size, such as 999 for six bytes, to show which of the two is stored.
ImageDescriptor image_of(uint8_t track, uint32_t format, uint32_t claimed_length) {
  ImageDescriptor image = zeroed<ImageDescriptor>();
  image.track = track;
  image.format = static_cast<ImageFormat>(format);
  image.dimensions = {2, 2};
  image.image_data_length = claimed_length;
  return image;
}

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The track's samples lie back to back, each handle.size_of bytes long, so the first element is
// the leading size_of bytes. A track with less data gives an empty result, which makes the
// caller's size check fail instead of reading past the end.
Bytes first_element(const Recording& r, TrackHandle handle) {
  const testing::ArrayRecord samples = r.samples_of(handle);
  if (samples.data.size() < handle.size_of) return {};
  return Bytes(samples.data.begin(), samples.data.begin() + handle.size_of);
}

class WorldRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override { start(storage_profile()); }
  // The old recorder goes first, because its sink refers to log_: anything it might still write
  // while being destroyed lands in the old log and not in the fresh one. Tests that need several
  // recorders call this again for each case.
  void start(WriterProfile profile) {
    recorder_.reset();
    log_ = SinkLog{};
    recorder_ = WorldRecorder::create(logged_sink(log_), profile).value();
  }
  // What the sink holds now; flush() first for the pending samples.
  Recording recording() const { return parse_recording(log_.bytes); }
  // Flushing brings out the pending samples but does not end the stream, so the recorder can go on
  // being used after this.
  Recording flushed() {
    EXPECT_TRUE(recorder_->flush().ok());
    return recording();
  }

  // The log is declared before the recorder so that it is destroyed after it; the recorder's sink
  // needs the log for as long as the recorder lives.
  SinkLog log_;
  std::unique_ptr<WorldRecorder> recorder_;
};

TEST_F(WorldRecorderTest, UserLevelChannelHasOneTrackPerUser) {
  CombinedGaze gaze = zeroed<CombinedGaze>();
  gaze.gaze.direction.z = 1.0f;
  ASSERT_TRUE(recorder_->record(at(7, 10), gaze).ok());
  ASSERT_TRUE(recorder_->record(at(7, 20), gaze).ok());
  ASSERT_TRUE(recorder_->record(at(8, 15), gaze).ok());
  EXPECT_EQ(recording().kinds, "") << "samples wait for the flush";
  const Recording r = flushed();
  const auto tracks = r.tracks_of("gaze", "combined");
  ASSERT_EQ(tracks.size(), 2u);
  // The handle packs the track id into the upper 32 bits and the element size into the lower ones:
  // id 1 and 24 bytes, which is a ray of six floats.
  EXPECT_EQ(handle_to_u64(tracks[0].handle), (uint64_t{1} << 32) + 24);
  EXPECT_EQ(tracks[0].user, 7u);
  EXPECT_EQ(tracks[0].entity_id, 0u);
  EXPECT_EQ(tracks[0].well_known_type, WellKnownType_Unknown);
  EXPECT_EQ(tracks[1].user, 8u);
  // User 8's sample came last but has an earlier time than user 7's second one. Times are kept per
  // track, so neither track sees the other's.
  EXPECT_EQ(r.samples_of(tracks[0].handle).times, (std::vector<int64_t>{10, 20}));
  EXPECT_EQ(r.samples_of(tracks[1].handle).times, (std::vector<int64_t>{15}));
}

TEST_F(WorldRecorderTest, EntityChannelsHaveOneTrackPerEntity) {
  // Object 5 appears twice in one slice at one time. Both samples must be kept on the same track,
  // which the times {100, 100} at the end confirm.
  const ObjectPose poses[] = {object_pose(5, 1.0f), object_pose(5, 2.0f), object_pose(6, 3.0f)};
  ASSERT_TRUE(recorder_->record_each<ObjectPose>(at(1, 100), poses).ok());
  // Two colliders of one object keep their own shapes; their poses too.
  const ColliderShape shapes[] = {collider(20, 5, ShapeType_Sphere),
                                  collider(21, 5, ShapeType_AABB)};
  ASSERT_TRUE(recorder_->record_each<ColliderShape>(at(1, 100), shapes).ok());
  ColliderPose pose = zeroed<ColliderPose>();
  pose.collider_id = 20;
  ColliderPose other = pose;
  other.collider_id = 21;
  const ColliderPose collider_poses[] = {pose, other};
  ASSERT_TRUE(recorder_->record_each<ColliderPose>(at(1, 100), collider_poses).ok());
  const ControllerPose controllers[] = {controller(XRInputDevice_Left),
                                        controller(XRInputDevice_Right)};
  ASSERT_TRUE(recorder_->record_each<ControllerPose>(at(1, 100), controllers).ok());
  ControllerButtonState buttons = zeroed<ControllerButtonState>();
  buttons.device = XRInputDevice_Left;
  ASSERT_TRUE(recorder_->record_each<ControllerButtonState>(at(1, 100), {&buttons, 1}).ok());
  ASSERT_TRUE(recorder_->record_each<ObjectMesh>(at(1, 100), {}).ok());

  const Recording r = flushed();
  // A multiset keeps duplicates, so an entity registered twice would show up as a second equal id;
  // a plain set would hide it.
  auto entities = [&](std::string_view cls, std::string_view prop) {
    std::multiset<uint64_t> out;
    for (const DescriptorRecord& d : r.tracks_of(cls, prop)) out.insert(d.entity_id);
    return out;
  };
  EXPECT_EQ(entities("object", "pose"), (std::multiset<uint64_t>{5, 6}));
  // Both colliders name object 5, yet the entities are 20 and 21: the track is chosen by the
  // collider id, not the object id. For the input channels below, the entity is the device's
  // number.
  EXPECT_EQ(entities("collider", "geometry"), (std::multiset<uint64_t>{20, 21}));
  EXPECT_EQ(entities("collider", "pose"), (std::multiset<uint64_t>{20, 21}));
  EXPECT_EQ(entities("input", "pose"), (std::multiset<uint64_t>{1, 2}));
  EXPECT_EQ(entities("input", "button_state"), (std::multiset<uint64_t>{1}));
  EXPECT_TRUE(r.tracks_of("object", "mesh").empty()) << "an empty slice records nothing";
  const TrackHandle five = r.tracks_of("object", "pose")[0].handle;
  EXPECT_EQ(r.samples_of(five).times, (std::vector<int64_t>{100, 100}));
}

// The element of the one track of (cls, prop), after one storing call.
struct ElementCase {
  const char* name;
  std::function<Status(WorldRecorder&)> store;
  std::string_view cls;
  std::string_view prop;
  // The expected bytes are compared from this offset on and only for their own length, so a case
  // can look at one field of a large element.
  size_t offset;
  Bytes expected;
};

TEST_F(WorldRecorderTest, StoredElements) {
  const ElementCase cases[] = {
      {"only the menu button",
       [](WorldRecorder& w) {
         // Four bytes of device and ten zero bytes put the menu button at offset 14. With the
         // other inputs at zero, a value written to a neighbouring field would be noticed.
         ControllerButtonState b = zeroed<ControllerButtonState>();
         b.device = XRInputDevice_Right;
         b.menu_button = 1;
         return w.record_each<ControllerButtonState>(at(1, 1), {&b, 1});
       },
       "input", "button_state", 0, hex("02000000 00000000000000000000 01 00")},
      {"a button byte other than 1 is stored as 1",
       [](WorldRecorder& w) {
         ControllerButtonState b = zeroed<ControllerButtonState>();
         // memset puts the raw byte 0x80 into the field, so the test does not depend on what an
         // ordinary assignment would turn it into. The stored byte must still be 1.
         std::memset(&b.primary_button, 0x80, 1);
         return w.record_each<ControllerButtonState>(at(1, 1), {&b, 1});
       },
       "input", "button_state", 4, hex("01 00")},
      {"gizmo colour",
       [](WorldRecorder& w) {
         Gizmo3D g = zeroed<Gizmo3D>();
         g.simple_geometry.shape_type = ShapeType_Point;
         g.color = {255, 128, 0};
         return w.record_each<Gizmo3D>(at(1, 1), {&g, 1});
       },
       "gizmo", "3d", 112, hex("ff 80 00 00 00 00 00 00")},
      {"sphere collider",
       [](WorldRecorder& w) {
         const ColliderShape c = collider(3, 4, ShapeType_Sphere);
         return w.record_each<ColliderShape>(at(1, 1), {&c, 1});
       },
       "collider", "geometry", 16, hex("00000000 04000000")},
      {"instance lifetime",
       [](WorldRecorder& w) {
         InstanceLifetime l = zeroed<InstanceLifetime>();
         l.instance_id = 9;
         // As with the buttons, the raw byte 2 must come out as 1. It follows the 8-byte id, and
         // seven zero bytes fill the element to 16.
         std::memset(&l.enabled, 2, 1);
         return w.record_each<InstanceLifetime>(at(1, 1), {&l, 1});
       },
       "instance", "lifetime", 0, hex("0900000000000000 01 00000000000000")},
      {"image format at offset 1",
       [](WorldRecorder& w) {
         const uint8_t pixels[4] = {1, 2, 3, 4};
         // Track takes one byte, so format starts unaligned at offset 1, followed by width, height
         // and length: 1+4+4+4+4 = 17 bytes, then three zeros up to the slot size of 20.
         return w.image(at(1, 1), image_of(0, ImageFormat_RawMonochromeU8, 4), pixels);
       },
       "image", "frame", 0, hex("00 01000000 02000000 02000000 04000000 000000")},
      {"frame number", [](WorldRecorder& w) { return w.record(at(1, 1), FrameNumber{0x01020304}); },
       "frame", "number", 0, hex("04030201")},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder per case leaves just one track in the log, even when two cases use the same
    // channel, as both button cases do.
    start(storage_profile());
    ASSERT_TRUE(c.store(*recorder_).ok());
    const Recording r = flushed();
    const auto tracks = r.tracks_of(c.cls, c.prop);
    ASSERT_EQ(tracks.size(), 1u);
    const Bytes element = first_element(r, tracks[0].handle);
    // The stored element takes the channel's full slot, padding included, and not just the bytes
    // its fields need.
    ASSERT_EQ(element.size(), channel(find_channel(c.cls, c.prop)->id).slot);
    // This must be an assertion that ends the test, since the iterators below would otherwise run
    // past the element.
    ASSERT_LE(c.offset + c.expected.size(), element.size());
    EXPECT_EQ(Bytes(element.begin() + static_cast<ptrdiff_t>(c.offset),
                    element.begin() + static_cast<ptrdiff_t>(c.offset + c.expected.size())),
              c.expected);
  }
}

TEST_F(WorldRecorderTest, RecordWithoutVariantIsRefusedAndLeavesNothing) {
  // The bad shape type 4 sits in the middle of the slice: the first element stays recorded, the
  // second is refused, and the third is never reached although it is valid.
  const ColliderShape shapes[] = {collider(1, 9, ShapeType_Point), collider(2, 9, 4),
                                  collider(3, 9, ShapeType_Point)};
  EXPECT_EQ(error_text(recorder_->record_each<ColliderShape>(at(1, 5), shapes)),
            "Mismatching parameters.");
  const ControllerPose device_nine = controller(9);
  EXPECT_EQ(error_text(recorder_->record_each<ControllerPose>(at(1, 5), {&device_nine, 1})),
            "Mismatching parameters.");
  // Format 2 has no variant. The image must be refused before its payload goes out, as a payload
  // written during the call could not be taken back from the sink.
  EXPECT_EQ(error_text(recorder_->image(at(1, 5), image_of(0, 2, 1), bytes_of("x"))),
            "Mismatching parameters.");
  EXPECT_EQ(recording().kinds, "") << "no description or payload of a refused record";
  const Recording r = flushed();
  const auto geometries = r.tracks_of("collider", "geometry");
  ASSERT_EQ(geometries.size(), 1u) << "the slice stops at the refused element";
  EXPECT_EQ(geometries[0].entity_id, 1u);
  EXPECT_EQ(r.samples_of(geometries[0].handle).times.size(), 1u);
  EXPECT_TRUE(r.tracks_of("input", "pose").empty());
  EXPECT_TRUE(r.tracks_of("image", "frame").empty());
}

TEST_F(WorldRecorderTest, ImagesGoToTheirTrackWithTheirRealLength) {
  // The track number 3 is used twice, as the entity of the track and as the index in the payload
  // header. The claimed lengths 999 and 0 are both wrong, one too high and one too low.
  ASSERT_TRUE(recorder_->image(at(1, 50), image_of(3, 1, 999), bytes_of("abcdef")).ok());
  ASSERT_TRUE(recorder_->image(at(1, 50), image_of(0, 1, 0), bytes_of("xy")).ok());
  Recording r = recording();
  EXPECT_EQ(r.kinds, "DPDP") << "each payload goes out at once, behind its new description";
  ASSERT_EQ(r.payloads.size(), 2u);
  EXPECT_EQ(r.payloads[0].header.index, 3);
  EXPECT_EQ(r.payloads[0].bytes, Bytes(bytes_of("abcdef").begin(), bytes_of("abcdef").end()));
  EXPECT_EQ(r.payloads[0].header.compressed, 0);
  EXPECT_EQ(r.payloads[1].header.index, 0);
  r = flushed();
  const auto tracks = r.tracks_of("image", "frame");
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].entity_id, 3u);
  EXPECT_EQ(tracks[1].entity_id, 0u);
  // The payload header and the sample share handle and time, which lets a reader join the pixel
  // bytes to their image element.
  EXPECT_TRUE(r.payloads[0].header.handle == tracks[0].handle);
  EXPECT_EQ(r.payloads[0].header.time, 50);
  const Bytes element = first_element(r, tracks[0].handle);
  ASSERT_EQ(element.size(), 20u);
  // Offset 13 is the length field: one byte of track, then format, width and height at four bytes
  // each.
  EXPECT_EQ(load_le<uint32_t>(element.data() + 13), 6u) << "the real byte count, not 999";
}

TEST_F(WorldRecorderTest, EntityLabelWritesItsPayloadAtOnceUnderBothProfiles) {
  for (const WriterProfile profile : {storage_profile(), WriterProfile::realtime()}) {
    start(profile);
    // A length of 5 takes in the literal's terminating zero. The recorder stores the label as
    // given, so the zero is part of the payload and is counted in the element's length.
    const std::string_view label("door", 5);  // with its NUL
    ASSERT_TRUE(recorder_->entity_label(at(2, 30), 77, bytes_of(label)).ok());
    Recording r = recording();
    ASSERT_EQ(r.kinds, "DP");
    EXPECT_EQ(r.payloads[0].bytes, hex("64 6f 6f 72 00"));
    EXPECT_EQ(r.payloads[0].header.compressed, 0);
    EXPECT_EQ(r.payloads[0].header.index, 0);
    ASSERT_TRUE(recorder_->handle_io().ok());
    ASSERT_TRUE(recorder_->flush().ok());
    r = recording();
    // Only the samples differ between the profiles: Realtime writes them as a block, the storage
    // profile as an array. The description and payload in front are the same, and so are the
    // element bytes.
    EXPECT_EQ(r.kinds, profile.kind == WriterProfileKind::Realtime ? "DPB" : "DPA");
    const auto tracks = r.tracks_of("entity", "label");
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].entity_id, 77u);
    const Bytes element = profile.kind == WriterProfileKind::Realtime
                              ? r.blocks[0].data
                              : first_element(r, tracks[0].handle);
    // 0x4d is entity 77, then the label length 5, then four zero bytes that fill the element to
    // 16.
    EXPECT_EQ(element, hex("4d00000000000000 05000000 00000000"));
  }
}

TEST_F(WorldRecorderTest, MeshDataWritesTwoCompressedPayloadsBeforeItsSample) {
  const Vector3f32 vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const int32_t indices[] = {0, 1, 2};
  ASSERT_TRUE(recorder_->mesh_data(at(1, 60), 42, vertices, indices).ok());
  Recording r = recording();
  ASSERT_EQ(r.kinds, "DPP");
  EXPECT_EQ(r.payloads[0].header.index, 0);
  EXPECT_EQ(r.payloads[0].header.compressed, 1);
  // The header's length is that of the data before compression: 3 vertices of 12 bytes make 36,
  // although the payload is marked compressed. The parsed payload bytes are likewise compared in
  // their uncompressed form.
  EXPECT_EQ(r.payloads[0].header.length, 36u);
  Bytes vertex_bytes(36);
  std::memcpy(vertex_bytes.data(), vertices, 36);
  EXPECT_EQ(r.payloads[0].bytes, vertex_bytes);
  EXPECT_EQ(r.payloads[1].header.index, 1);
  EXPECT_EQ(r.payloads[1].header.compressed, 1);
  EXPECT_EQ(r.payloads[1].bytes, hex("00000000 01000000 02000000"));
  r = flushed();
  const auto tracks = r.tracks_of("mesh", "data");
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].entity_id, 42u);
  // The sample holds the mesh id 42 (0x2a) and the two counts, 3 vertices and 3 indices. The
  // counts are numbers of items, not bytes.
  EXPECT_EQ(first_element(r, tracks[0].handle), hex("2a00000000000000 03000000 03000000"));
}

TEST_F(WorldRecorderTest, TooLargePayloadsAreRefusedBeforeAnythingIsWritten) {
  testing::HugeRegion region((size_t{1} << 32) + 4096);
  ASSERT_TRUE(region.ok());
  const auto too_large = region.span<uint8_t>(testing::kTooLargePayload);
  EXPECT_EQ(error_text(recorder_->entity_label(at(1, 1), 1, too_large)), "Payload too large");
  // The image claims a length of 0, so the refusal has to come from the real size of the span.
  EXPECT_EQ(error_text(recorder_->image(at(1, 1), image_of(0, 0, 0), too_large)),
            "Payload too large");
  // 4 GiB of vertices compress into more than a payload record can hold.
  const auto vertices = region.span<Vector3f32>((size_t{1} << 32) / 12 + 1);
  EXPECT_EQ(error_text(recorder_->mesh_data(at(1, 1), 1, vertices, {})), "Payload too large");
  // 2^30 indices of four bytes are exactly 4 GiB. With no vertices given, the index payload alone
  // must cause the refusal.
  const auto indices = region.span<int32_t>(size_t{1} << 30);
  EXPECT_EQ(error_text(recorder_->mesh_data(at(1, 1), 1, {}, indices)), "Payload too large");
  // Even after a flush the log is empty, so the refused calls did not leave a description behind
  // either.
  EXPECT_EQ(flushed().kinds, "");
}

TEST(ChannelWriterPayloads, FailedPayloadLeavesNoSample) {
  const Vector3f32 vertex{1, 2, 3};
  const int32_t index = 0;
  const auto vertices = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&vertex), 12);
  const auto indices = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&index), 4);
  const Payload payloads[] = {{0, vertices, true}, {1, indices, true}};
  MeshDataVorlin mesh{4, 1, 1};
  // If payload 0 fails, only the registration has been logged; if payload 1 fails, the first
  // payload is already out and stays out. In both cases the sample must be missing, since it would
  // announce data that is not there.
  for (size_t failing : {0u, 1u}) {
    SCOPED_TRACE(failing);
    FakeTrackWriter core;
    core.fail_payload = failing;
    ChannelWriter writer(channel(ChannelId::MeshData));
    EXPECT_FALSE(writer.write_with_payloads(core, at(1, 5), mesh, payloads).ok());
    EXPECT_EQ(core.calls, failing == 0 ? "R" : "RP");
    // The retry finds the registered track and completes.
    ASSERT_TRUE(writer.write_with_payloads(core, at(1, 6), mesh, payloads).ok());
    // The track registered by the failed call is used again, and the only sample is that of the
    // retry at time 6; nothing from time 5 is delivered later.
    EXPECT_EQ(core.registrations.size(), 1u);
    ASSERT_EQ(core.samples.size(), 1u);
    EXPECT_EQ(core.samples[0].time, 6);
  }
}

TEST(ChannelWriterPayloads, FailedRegistrationKeepsNoTrack) {
  FakeTrackWriter core;
  core.fail_register = 0;
  ChannelWriter writer(channel(ChannelId::GazeCombined));
  const CombinedGaze gaze = zeroed<CombinedGaze>();
  EXPECT_FALSE(writer.write(core, at(1, 1), gaze).ok());
  ASSERT_TRUE(writer.write(core, at(1, 2), gaze).ok());
  // The failed registration is not in the log, so R and S both belong to the second call. Had the
  // writer remembered a track after the failure, it would have gone straight to the sample.
  EXPECT_EQ(core.calls, "RS");
  ASSERT_EQ(core.registrations.size(), 1u);
  EXPECT_EQ(core.registrations[0].cls, "gaze");
  EXPECT_EQ(core.registrations[0].prop, "combined");
  EXPECT_EQ(core.registrations[0].len, 24);
}

// A channel writer remembers the pair of the previous sample: runs of one
// pair, pairs that alternate and pairs that differ in the user or the entity
// alone must each reach their own track, registered once, and a registration
// that failed must not be remembered.
TEST(ChannelWriterTracks, EachSampleReachesTheTrackOfItsPair) {
  struct Step {
    uint64_t user;
    uint64_t object;
  };
  // The first ten steps use four pairs and cover repeats, returns to an earlier pair, a change of
  // user alone (1,5 to 2,5), a change of object alone (2,5 never precedes 2,6 directly, but 1,5
  // precedes 1,6) and a change of both. Pair (3, 5) comes twice at the end: its first registration
  // fails and the second must be tried afresh.
  const Step steps[] = {{1, 5}, {1, 5}, {1, 6}, {1, 5}, {2, 5}, {2, 5},
                        {1, 5}, {2, 6}, {2, 6}, {1, 6}, {3, 5}, {3, 5}};
  FakeTrackWriter core;
  core.fail_register = 4;  // the sixth distinct pair, (3, 5), fails once
  ChannelWriter writer(channel(ChannelId::ObjectPose));
  std::map<std::pair<uint64_t, uint64_t>, TrackHandle> handles;
  int64_t time = 0;
  size_t refused = 0;
  for (const Step& step : steps) {
    const Status stored = writer.store(core, at(step.user, ++time), object_pose(step.object, 0.0f));
    if (!stored.ok()) {
      ++refused;
      continue;
    }
    const TrackHandle handle = core.samples.back().handle;
    // try_emplace keeps the handle of the pair's first sample, so each later sample of that pair
    // is compared with it.
    const auto [known, added] = handles.try_emplace({step.user, step.object}, handle);
    EXPECT_EQ(known->second, handle) << "user " << step.user << " object " << step.object;
  }
  EXPECT_EQ(refused, 1u);
  // Twelve steps with one refused leave 11 samples, spread over five registered tracks.
  EXPECT_EQ(core.samples.size(), std::size(steps) - 1);
  ASSERT_EQ(core.registrations.size(), handles.size()) << "one registration per pair";
  for (const auto& registration : core.registrations) {
    // This ties each handle back to the user and entity it was registered for. Without it, two
    // pairs that had swapped tracks consistently would pass the checks above.
    EXPECT_EQ(handles.at({registration.user, registration.entity_id}), registration.handle);
  }
}

TEST_F(WorldRecorderTest, GenericTracks) {
  Descriptor request{"my_class", "my_prop", 3, 4, 3, WellKnownType_F32};
  const TrackHandle first = recorder_->generic_descriptor(request).value();
  const TrackHandle again = recorder_->generic_descriptor(request).value();
  EXPECT_NE(first.id, again.id) << "every call registers a new track";
  EXPECT_EQ(first.size_of, 3);

  const std::vector<int64_t> times = {1, 2, 3};
  // With no times there is nothing to record, and the call succeeds although three bytes of data
  // are passed. None of them reach the track, as the comparison after the flush shows.
  EXPECT_TRUE(recorder_->generic_data(first, {}, bytes_of("abc")).ok());
  // Ten bytes cannot be shared out evenly among three times. The next call passes that test, as
  // six bytes give two per time, but two is not the track's element size of 3.
  EXPECT_EQ(error_text(recorder_->generic_data(first, times, bytes_of("abcdefghij"))),
            "Mismatching parameters.");
  EXPECT_EQ(error_text(recorder_->generic_data(first, times, bytes_of("abcdef"))),
            "Mismatching parameters.")
      << "2-byte elements on a 3-byte track";
  EXPECT_EQ(error_text(recorder_->generic_data(first, times, {})), "Mismatching parameters.");
  // Size 3 and nine bytes fit together, so only the unknown id 99 is left to cause the error.
  EXPECT_EQ(error_text(recorder_->generic_data(make_handle(99, 3), times, bytes_of("abcdefghi"))),
            "Pending data not found");
  ASSERT_TRUE(recorder_->generic_data(first, times, bytes_of("abcdefghi")).ok());

  const Recording r = flushed();
  const auto tracks = r.tracks_of("my_class", "my_prop");
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].well_known_type, WellKnownType_F32);
  EXPECT_EQ(tracks[0].entity_id, 3u);
  EXPECT_EQ(tracks[0].user, 4u);
  // Exactly the three samples of the accepted call are present, so the refused calls before it
  // added nothing. The second track has its description but no samples.
  EXPECT_EQ(r.samples_of(first).times, times);
  EXPECT_EQ(r.samples_of(first).data,
            Bytes(bytes_of("abcdefghi").begin(), bytes_of("abcdefghi").end()));
  EXPECT_TRUE(r.samples_of(again).times.empty());

  request.cls = nullptr;
  EXPECT_EQ(error_text(recorder_->generic_descriptor(request).error()), "Class not set");
  // The class has to be set again first, or the missing class would still be the error reported.
  request.cls = "c";
  request.prop = nullptr;
  EXPECT_EQ(error_text(recorder_->generic_descriptor(request).error()), "Prop not set");
}

TEST_F(WorldRecorderTest, CloseEndsTheStream) {
  ASSERT_TRUE(recorder_->record(at(1, 1), FrameNumber{3}).ok());
  ASSERT_TRUE(recorder_->close().ok());
  // There was no flush before: close itself writes the pending sample and then the end record.
  // Destroying the closed recorder must add nothing, in particular no second E.
  EXPECT_EQ(recording().kinds, "DAE");
  recorder_.reset();
  EXPECT_EQ(recording().kinds, "DAE");
}

}  // namespace
}  // namespace tamsil
