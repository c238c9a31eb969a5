/*
 * Produces a recording with known content and the values to compare it with. step() computes the
 * samples of one time step from its index alone, so a test can call it again to get what
 * record_session() stored. record_session() writes two steps for the main user, then blink states,
 * a little data for a second user, single items at the first time, a short video and a generic
 * track. It leaves the writer open for the caller.
 */
#include "capi/support/reader_session.hpp"

namespace tamsil_test {

namespace {

// Sixteen consecutive values from base on, so a swapped or shifted element shows. step() keeps its
// bases at least 20 apart so that two matrices of a step share no value.
Matrix4f32 matrix(float base) {
  Matrix4f32 m{};
  for (int i = 0; i < 16; ++i) m.m[i] = base + static_cast<float>(i);
  return m;
}

// Fills all three points whatever the type is. With base 1500 the last point is 1502, 1504, 1506.
Shape shape(ShapeType type, float base) {
  Shape s{};
  s.shape_type = type;
  for (int i = 0; i < 3; ++i) s.points[i] = Point3f32{base + i, base + 2 * i, base + 3 * i};
  return s;
}

}  // namespace

VideoFrameDescriptor video_frame(FrameType type, uint32_t id, Optionu32 depends_on, int64_t time) {
  VideoFrameDescriptor d{};
  d.track = VideoTrack_RenderedGame;
  d.format = VideoFormat_CommonVideoH264v1;
  d.dimensions = FrameDimension{64, 48};
  d.common_meta = FrameMeta{type, id, depends_on, time};
  return d;
}

Step step(int i) {
  // Step 0 works in the 1000s and step 1 in the 2000s. The largest offset used is 915, so the
  // steps do not overlap, and whole numbers of this size are exact in a float.
  const float f = 1000.0f * static_cast<float>(i + 1);
  Step s{};
  s.frame = 100 + static_cast<uint32_t>(i);
  s.camera = CameraPose{matrix(f + 100)};
  s.views = StereoViews{matrix(f + 200), matrix(f + 220)};
  s.projections = StereoProjections{matrix(f + 300), matrix(f + 320)};
  s.combined = CombinedGaze{{{f + 1, f + 2, f + 3}, {f + 4, f + 5, f + 6}}};
  s.binocular = BinocularGaze{{{f + 11, f + 12, f + 13}, {f + 14, f + 15, f + 16}},
                              {{f + 17, f + 18, f + 19}, {f + 20, f + 21, f + 22}}};
  s.device_time = EyeTrackerDeviceTimestamp{5000u + static_cast<uint64_t>(i)};
  s.convergence = ConvergenceDistance{f + 30};
  s.guide = PositionGuide{{f + 31, f + 32}, {f + 33, f + 34}};
  s.pupil = PupilSizeAbsolute{f + 35, f + 36};
  // The two steps have different states, so a test can tell which one was read back.
  s.blink = i == 0 ? BlinkState{BlinkStatePerEye_Open, BlinkStatePerEye_Close}
                   : BlinkState{BlinkStatePerEye_Close, BlinkStatePerEye_Invalid};
  s.entrance = EntrancePupilData{{f + 41, f + 42, f + 43}, {f + 44, f + 45, f + 46}};
  s.lifetime = InstanceLifetime{77, static_cast<uint8_t>(i == 0 ? 1 : 0)};
  s.pose = ObjectPose{7, {matrix(f + 400)}};
  // Step 0 gives 90, the number under which record_session() stores mesh data. Step 1 gives 91,
  // for which it stores none.
  s.object_mesh = ObjectMesh{7, 90u + static_cast<uint64_t>(i)};
  s.collider_shape = ColliderShape{70, 7, ColliderType_Trigger,
                                   shape(i == 0 ? ShapeType_AABB : ShapeType_Sphere, f + 500)};
  s.collider_pose = ColliderPose{70, {matrix(f + 600)}};
  s.gizmo = Gizmo3D{33,
                    shape(ShapeType_Line, f + 700),
                    {matrix(f + 800)},
                    ColorRGB{1, static_cast<uint8_t>(i), 3}};
  s.buttons = ControllerButtonState{XRInputDevice_Left,      1, 0, 1, 0, 1, 0, 1, 0,
                                    static_cast<uint8_t>(i), 1, 0};
  s.controller = ControllerPose{XRInputDevice_Left, {matrix(f + 900)}};
  return s;
}

// Failed calls are reported without stopping the rest. The returned handle belongs to the generic
// track stored last, not to the blink track.
TrackHandle record_session(WorldWriter* w) {
  for (int i = 0; i < 2; ++i) {
    const Step s = step(i);
    const UserAtTime at{kUser, kTimes[i]};
    EXPECT_OK(world_writer_frame_number(w, at, &s.frame));
    EXPECT_OK(world_writer_headset_camera(w, at, &s.camera));
    EXPECT_OK(world_writer_headset_views(w, at, &s.views));
    EXPECT_OK(world_writer_headset_projections(w, at, &s.projections));
    EXPECT_OK(world_writer_gaze_combined(w, at, &s.combined));
    EXPECT_OK(world_writer_gaze_binocular(w, at, &s.binocular));
    EXPECT_OK(world_writer_gaze_eye_tracker_device_time(w, at, &s.device_time));
    EXPECT_OK(world_writer_gaze_convergence_distance(w, at, &s.convergence));
    EXPECT_OK(world_writer_gaze_position_guide(w, at, &s.guide));
    EXPECT_OK(world_writer_gaze_pupil_size_absolute(w, at, &s.pupil));
    EXPECT_OK(world_writer_gaze_entrance_pupil(w, at, &s.entrance));
    EXPECT_OK(world_writer_instance_lifetime(w, at, SliceInstanceLifetime{&s.lifetime, 1}));
    EXPECT_OK(world_writer_object_poses(w, at, SliceObjectPose{&s.pose, 1}));
    EXPECT_OK(world_writer_object_meshes(w, at, SliceObjectMesh{&s.object_mesh, 1}));
    EXPECT_OK(world_writer_collider_geometries(w, at, SliceColliderShape{&s.collider_shape, 1}));
    EXPECT_OK(world_writer_collider_poses(w, at, SliceColliderPose{&s.collider_pose, 1}));
    EXPECT_OK(world_writer_gizmos_3d(w, at, SliceGizmo3D{&s.gizmo, 1}));
    EXPECT_OK(
        world_writer_controller_button_state(w, at, SliceControllerButtonState{&s.buttons, 1}));
    EXPECT_OK(world_writer_controller_poses(w, at, SliceControllerPose{&s.controller, 1}));
  }
  // The recorder has no storing export for blink states: a track of the
  // caller's with the channel's names and element size fills that channel.
  TrackHandle blink{};
  EXPECT_OK(world_writer_generic_descriptor(
      w, Descriptor{"gaze", "blink_state", 0, kUser, 8, WellKnownType_Unknown}, &blink));
  // Stored as one batch of two after the loop, with the same times as the steps. The call receives
  // a bare pointer, so the 8 in the descriptor has to be the size of a BlinkState.
  const BlinkState blinks[2] = {step(0).blink, step(1).blink};
  EXPECT_OK(world_writer_generic_data(w, blink, Slicei64{kTimes, 2}, blinks));

  // The second user gets views and object poses and nothing else, with the values of step 1, so
  // queries for the other channels can be tried on a user without data.
  const Step other = step(1);
  const UserAtTime other_at{kViewsOnlyUser, kViewsOnlyTime};
  EXPECT_OK(world_writer_headset_views(w, other_at, &other.views));
  EXPECT_OK(world_writer_object_poses(w, other_at, SliceObjectPose{&other.pose, 1}));

  // The label, the mesh and the image are stored once, at the first time only.
  const UserAtTime first{kUser, kTimes[0]};
  EXPECT_OK(world_writer_entity_label(w, first, EntityLabelID{42, 0}, "coffee cup"));
  EXPECT_OK(
      world_writer_mesh_data(w, first, 90, SliceVector3f32{kVertices, 3}, Slicei32{kIndices, 3}));
  const ImageDescriptor image{kImageTrack, ImageFormat_RawMonochromeU8, {2, 2}, 4};
  EXPECT_OK(world_writer_image(w, first, &image, Sliceu8{kImageBytes, 4}));

  // Init, key and dependent frame go in this order, because the last one names frame 1, the key
  // frame.
  VideoFrameDescriptor init = video_frame(FrameType_Init, 0, Optionu32{0, 0}, kVideoTimes[0]);
  VideoFrameDescriptor key = video_frame(FrameType_KeyFrame, 1, Optionu32{0, 0}, kVideoTimes[1]);
  VideoFrameDescriptor delta =
      video_frame(FrameType_DependsOnPrior, 2, Optionu32{1, 1}, kVideoTimes[2]);
  EXPECT_OK(world_writer_video_frame(w, kUser, &init, Sliceu8{kInitPacket, 2}));
  EXPECT_OK(world_writer_video_frame(w, kUser, &key, Sliceu8{kKeyPacket, 3}));
  EXPECT_OK(world_writer_video_frame(w, kUser, &delta, Sliceu8{kDeltaPacket, 2}));

  TrackHandle generic{};
  EXPECT_OK(world_writer_generic_descriptor(
      w, Descriptor{"custom", "value", kGenericEntity, kUser, 4, WellKnownType_F32}, &generic));
  EXPECT_OK(world_writer_generic_data(w, generic, Slicei64{kGenericTimes, 3}, kGenericValues));
  return generic;
}

}  // namespace tamsil_test
