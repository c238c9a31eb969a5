/* Records one synthetic session through every storing export of the writer,
 * once into a callback and once into a file, and checks what the callback
 * received:
 * - four calls of 4 bytes (the stream header) before world_writer_from_callback
 *   returns;
 * - then every record as a 1-byte kind call, a 4-byte length call and (for a
 *   length above 0) one call holding exactly the body, ending with the end
 *   record;
 * - the payload records of the mesh, the label, the image and the video
 *   frames, the label stored with its NUL;
 * - byte for byte the stream that the file writer wrote.
 * Usage: writer_stream DIRECTORY (for the file writer's recording). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tamsil.h"

/* A failed check is only counted and the program runs on, so code that depends on a check has to
   test for itself whether it may continue. */
static int failures = 0;

/* The do-while wrapper makes the macro a single statement, so it can be the body of a for or an if
   without braces. */
#define CHECK(cond)                                                   \
  do {                                                                \
    if (!(cond)) {                                                    \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

/* What the callback received. */
static uint8_t* received = NULL;
static size_t received_len = 0;
static size_t received_cap = 0;
/* The size of each callback call in order, which lets main check how the stream was cut into calls
   and not only its bytes. */
static uint64_t call_sizes[4096];
static size_t calls = 0;

static void on_data(Sliceu8 data) {
  /* Calls beyond the table are counted but their sizes are dropped. main checks that the count
     stayed below 4096. */
  if (calls < sizeof call_sizes / sizeof call_sizes[0]) call_sizes[calls] = data.len;
  ++calls;
  /* Grows to twice what is needed. In the header the first 4 bytes give a capacity of 8, the
     second call fits, the third needs 12 and gives 24, and the fourth fits again. */
  if (received_len + data.len > received_cap) {
    received_cap = (received_len + data.len) * 2;
    received = (uint8_t*)realloc(received, received_cap);
    /* The callback returns nothing, so it has no way to report that memory ran out. */
    if (received == NULL) abort();
  }
  memcpy(received + received_len, data.data, (size_t)data.len);
  received_len += (size_t)data.len;
}

/* Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
   matters. The casts come before the shifts because a byte promoted to int could overflow when
   shifted by 24. The bytes 30, 0, 0, 0 give 30. */
static uint32_t le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static Matrix4f32 identity(void) { return matrix4_from_translation(0.0f, 0.0f, 0.0f); }

/* Every storing export, a few times, for two users. */
static void record_session(WorldWriter* w) {
  for (int64_t step = 0; step < 3; ++step) {
    for (uint64_t user = 1; user <= 2; ++user) {
      /* The times are 1000, 12111 and 23222, the same for both users, so the records of the two
         differ in the user number. */
      UserAtTime at = {user, 1000 + step * 11111};
      uint32_t frame = (uint32_t)(100 + step);
      CameraPose camera = {matrix4_from_translation(0.0f, 1.6f, (float)step)};
      StereoViews views = {identity(), identity()};
      StereoProjections projections = {identity(), identity()};
      CombinedGaze combined = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}};
      BinocularGaze binocular = {{{-0.03f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
                                 {{0.03f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}};
      EyeTrackerDeviceTimestamp device = {(uint64_t)(5000 + step)};
      ConvergenceDistance convergence = {1.5f};
      PositionGuide guide = {{0.5f, 0.5f}, {0.5f, 0.5f}};
      PupilSizeAbsolute pupils = {3.1f, 3.2f};
      EntrancePupilData entrance = {{-0.03f, 0.0f, 0.0f}, {0.03f, 0.0f, 0.0f}};
      CHECK(world_writer_frame_number(w, at, &frame) == Error_Ok);
      CHECK(world_writer_headset_camera(w, at, &camera) == Error_Ok);
      CHECK(world_writer_headset_views(w, at, &views) == Error_Ok);
      CHECK(world_writer_headset_projections(w, at, &projections) == Error_Ok);
      CHECK(world_writer_gaze_combined(w, at, &combined) == Error_Ok);
      CHECK(world_writer_gaze_binocular(w, at, &binocular) == Error_Ok);
      CHECK(world_writer_gaze_eye_tracker_device_time(w, at, &device) == Error_Ok);
      CHECK(world_writer_gaze_convergence_distance(w, at, &convergence) == Error_Ok);
      CHECK(world_writer_gaze_position_guide(w, at, &guide) == Error_Ok);
      CHECK(world_writer_gaze_pupil_size_absolute(w, at, &pupils) == Error_Ok);
      CHECK(world_writer_gaze_entrance_pupil(w, at, &entrance) == Error_Ok);

      InstanceLifetime lifetimes[2] = {{7, 1}, {8, (uint8_t)(step % 2)}};
      ObjectPose poses[2] = {{7, {identity()}}, {8, {matrix4_from_translation(1.0f, 0.0f, 0.0f)}}};
      ObjectMesh meshes[1] = {{7, 70}};
      ColliderShape shapes[1] = {
          {9, 7, ColliderType_Physical, {ShapeType_AABB, {{0, 0, -2}, {1, 1, 1}, {0, 0, 0}}}}};
      ColliderPose collider_poses[1] = {{9, {identity()}}};
      Gizmo3D gizmos[1] = {{3, {ShapeType_Sphere, {{0, 0, 0}, {0.1f, 0, 0}, {0, 0, 0}}},
                            {identity()}, {255, 0, 0}}};
      ControllerButtonState buttons[2];
      ControllerPose controllers[1];
      /* Fields that are not set below get a fixed zero. Leftover stack contents could differ
         between the two sessions and break the comparison. */
      memset(buttons, 0, sizeof buttons);
      buttons[0].device = XRInputDevice_Left;
      buttons[0].trigger_button = 1;
      buttons[1].device = XRInputDevice_Right;
      memset(controllers, 0, sizeof controllers);
      controllers[0].device = XRInputDevice_Right;
      controllers[0].transform.local_to_world_matrix = identity();
      /* A slice is only a pointer and a count, so the count here must follow the size of the array
         it points to. */
      SliceInstanceLifetime lifetime_slice = {lifetimes, 2};
      SliceObjectPose pose_slice = {poses, 2};
      SliceObjectMesh mesh_slice = {meshes, 1};
      SliceColliderShape shape_slice = {shapes, 1};
      SliceColliderPose collider_slice = {collider_poses, 1};
      SliceGizmo3D gizmo_slice = {gizmos, 1};
      SliceControllerButtonState button_slice = {buttons, 2};
      SliceControllerPose controller_slice = {controllers, 1};
      CHECK(world_writer_instance_lifetime(w, at, lifetime_slice) == Error_Ok);
      CHECK(world_writer_object_poses(w, at, pose_slice) == Error_Ok);
      CHECK(world_writer_object_meshes(w, at, mesh_slice) == Error_Ok);
      CHECK(world_writer_collider_geometries(w, at, shape_slice) == Error_Ok);
      CHECK(world_writer_collider_poses(w, at, collider_slice) == Error_Ok);
      CHECK(world_writer_gizmos_3d(w, at, gizmo_slice) == Error_Ok);
      CHECK(world_writer_controller_button_state(w, at, button_slice) == Error_Ok);
      CHECK(world_writer_controller_poses(w, at, controller_slice) == Error_Ok);
    }
  }

  /* The payload-carrying records, once each, for user 1. */
  UserAtTime at = {1, 50000};
  Vector3f32 vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  int32_t indices[3] = {0, 1, 2};
  SliceVector3f32 vertex_slice = {vertices, 3};
  Slicei32 index_slice = {indices, 3};
  CHECK(world_writer_mesh_data(w, at, 70, vertex_slice, index_slice) == Error_Ok);
  EntityLabelID entity = {7, 999 /* not used */};
  CHECK(world_writer_entity_label(w, at, entity, "cup") == Error_Ok);
  uint8_t pixels[4] = {0, 64, 128, 255};
  ImageDescriptor image = {2, ImageFormat_RawMonochromeU8, {2, 2}, 0};
  Sliceu8 pixel_slice = {pixels, 4};
  CHECK(world_writer_image(w, at, &image, pixel_slice) == Error_Ok);

  uint8_t init_packet[6] = {0, 0, 0, 1, 0x67, 0x42};
  uint8_t key_packet[5] = {0, 0, 0, 1, 0x65};
  VideoFrameDescriptor video;
  memset(&video, 0, sizeof video);
  video.track = VideoTrack_RenderedGame;
  video.format = VideoFormat_CommonVideoH264v1;
  video.dimensions.width = 640;
  video.dimensions.height = 480;
  video.common_meta.frame_type = FrameType_Init;
  video.common_meta.rendered_time = 50000;
  Sliceu8 init_slice = {init_packet, sizeof init_packet};
  CHECK(world_writer_video_frame(w, 1, &video, init_slice) == Error_Ok);
  /* The descriptor is reused with a new type, id and time. The Init must have gone first, as a
     track refuses any other frame before it. */
  video.common_meta.frame_type = FrameType_KeyFrame;
  video.common_meta.frame_id = 1;
  video.common_meta.rendered_time = 50001;
  Sliceu8 key_slice = {key_packet, sizeof key_packet};
  CHECK(world_writer_video_frame(w, 1, &video, key_slice) == Error_Ok);

  Descriptor request = {"custom", "heart_rate", 0, 1, 4, WellKnownType_F32};
  TrackHandle handle;
  memset(&handle, 0, sizeof handle);
  CHECK(world_writer_generic_descriptor(w, request, &handle) == Error_Ok);
  CHECK(handle.size_of == 4);
  int64_t times[3] = {1000, 2000, 3000};
  float rates[3] = {61.0f, 62.5f, 64.0f};
  Slicei64 time_slice = {times, 3};
  /* The rates go in as an untyped pointer: three times at the 4 bytes of handle.size_of make the
     12 bytes of the array. */
  CHECK(world_writer_generic_data(w, handle, time_slice, rates) == Error_Ok);

  CHECK(world_writer_handle_io(w) == Error_Ok);
  CHECK(world_writer_flush(w) == Error_Ok);
}

/* Returns a buffer that the caller frees, or NULL if the file cannot be opened. An empty file
   still gets a 1-byte buffer, so NULL is not mistaken for it. Binary mode keeps Windows from
   translating line ends. */
static uint8_t* read_file(const char* path, size_t* len) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return NULL;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  uint8_t* bytes = (uint8_t*)malloc(size > 0 ? (size_t)size : 1);
  *len = fread(bytes, 1, (size_t)size, f);
  fclose(f);
  return bytes;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }

  WorldWriter* w = NULL;
  CHECK(world_writer_from_callback(&w, on_data) == Error_Ok);
  CHECK(w != NULL);
  CHECK(calls == 4);
  for (size_t i = 0; i < 4 && i < calls; ++i) CHECK(call_sizes[i] == 4);
  /* The length is tested first, so memcmp does not run on a buffer that is missing or too short. */
  CHECK(received_len == 16 && memcmp(received, "VRLN", 4) == 0 && memcmp(received + 8, "TMSL", 4) == 0);
  record_session(w);
  /* Destroy writes the end record, without which the walk below would not find its end. */
  CHECK(world_writer_destroy(&w) == Error_Ok);
  CHECK(w == NULL);
  CHECK(calls < sizeof call_sizes / sizeof call_sizes[0]);

  /* Walk the records, call by call. */
  size_t call = 4, at = 16;
  /* Indexed by the kind itself, 1 to 5, so entry 0 stays unused. */
  unsigned kinds[6] = {0, 0, 0, 0, 0, 0};
  int ended = 0, label_found = 0;
  while (call < calls && !ended) {
    CHECK(call_sizes[call] == 1);
    CHECK(call + 1 < calls && call_sizes[call + 1] == 4);
    /* Once the calls do not line up, the offset no longer means anything and reading on could
       leave the buffer. Since failures counts the whole run, a check that failed before the walk
       stops it here too. */
    if (failures) break;
    uint8_t kind = received[at];
    uint32_t len = le32(received + at + 1);
    call += 2;
    /* Past the kind byte and the length, so at now points to the body. */
    at += 5;
    if (len > 0) {
      CHECK(call < calls && call_sizes[call] == len);
      if (failures) break;
      ++call;
    }
    CHECK(kind >= 1 && kind <= 5);
    if (kind <= 5) ++kinds[kind];
    if (kind == 5) {
      CHECK(len == 0);
      ended = 1;
    }
    /* The label's payload: 26 header bytes and "cup" with its NUL, raw. */
    if (kind == 3 && len == 30 && memcmp(received + at + 26, "cup", 4) == 0) {
      /* The two lengths are equal because the label is stored raw. */
      CHECK(le32(received + at) == 4);     /* length */
      CHECK(le32(received + at + 4) == 4); /* stored length */
      label_found = 1;
    }
    /* The label's record thus takes three calls and 5 + 30 bytes. */
    at += len;
  }
  CHECK(ended);
  /* The walk stops at the end record, so a call made after it would leave this cursor short of the
     total. */
  CHECK(call == calls);
  CHECK(at == received_len);
  CHECK(kinds[2] >= 1);  /* descriptions */
  CHECK(kinds[1] >= 1);  /* array records of the flushed samples */
  CHECK(kinds[3] == 6);  /* mesh vertices and indices, label, image, two video packets */
  CHECK(kinds[4] == 0);  /* no realtime blocks */
  CHECK(label_found);

  /* The same session through a file writer gives the same bytes. */
  char path[4096];
  snprintf(path, sizeof path, "%s/writer_stream.tamsil", argv[1]);
  WorldWriter* file_writer = NULL;
  CHECK(world_writer_from_uri(&file_writer, path) == Error_Ok);
  if (file_writer != NULL) {
    record_session(file_writer);
    /* The file has to be closed and complete before it is read back. */
    CHECK(world_writer_destroy(&file_writer) == Error_Ok);
  }
  size_t file_len = 0;
  uint8_t* file_bytes = read_file(path, &file_len);
  CHECK(file_bytes != NULL);
  CHECK(file_len == received_len);
  /* Repeats the two checks above because those do not stop the program, and memcmp must not read
     from NULL or past the shorter buffer. */
  CHECK(file_bytes != NULL && file_len == received_len &&
        memcmp(file_bytes, received, received_len) == 0);
  free(file_bytes);
  remove(path);

  /* The failures a C caller meets first. */
  WorldWriter* none = (WorldWriter*)&none;
  CHECK(world_writer_from_callback(&none, NULL) == Error_Error);
  CHECK(none == NULL);
  CHECK(world_writer_flush(NULL) == Error_NullPointerPassed);
  CHECK(world_writer_destroy(&none) == Error_NullPointerPassed);

  free(received);
  if (failures) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("%zu callback calls, %zu bytes, %u descriptions records, %u array records, %u payloads\n",
         calls, received_len, kinds[2], kinds[1], kinds[3]);
  return 0;
}
