/* Example user of libtamsil's C interface.
 *
 * Records a short synthetic session of one user (head pose, combined and
 * binocular gaze, two moving objects, a box collider around one of them and
 * its label) twice: into a recording file and into a callback, and prints
 * what was written; then opens the file, reads it back, prints the latest
 * values it holds, and asks a world view which colliders the gaze hits at the
 * first and the last moment.
 *
 * Usage: tamsil_example [RECORDING_PATH]   (default: session.tamsil) */
#include <stdio.h>
#include <string.h>

#include "tamsil.h"

/* What the callback received: the calls, their bytes and the records they
 * frame (every record arrives as a kind byte, a length and its body). */
static struct {
  unsigned long calls;
  unsigned long bytes;
  unsigned long records[6];
  unsigned pending_kind; /* the kind byte of the record being received */
  int expect;            /* 0: kind byte next, 1: length next, 2: body next */
} received;

static void on_data(Sliceu8 data) {
  ++received.calls;
  received.bytes += (unsigned long)data.len;
  if (received.bytes <= 16) return; /* the stream header */
  if (received.expect == 0 && data.len == 1) {
    received.pending_kind = data.data[0];
    received.expect = 1;
  } else if (received.expect == 1 && data.len == 4) {
    uint32_t len = (uint32_t)data.data[0] | (uint32_t)data.data[1] << 8 |
                   (uint32_t)data.data[2] << 16 | (uint32_t)data.data[3] << 24;
    if (received.pending_kind < 6) ++received.records[received.pending_kind];
    received.expect = len > 0 ? 2 : 0;
  } else {
    received.expect = 0;
  }
}

static void print_log(LogMessage msg) { printf("  log: %s\n", msg.message); }

static int check(Error e, const char* what) {
  if (e != Error_Ok) {
    fprintf(stderr, "%s failed with code %u\n", what, (unsigned)e);
    process_log_messages(print_log);
    return 0;
  }
  return 1;
}

/* The session: 90 frames at 90 Hz (microsecond time stamps). */
static int record_session(WorldWriter* w, unsigned* samples) {
  const uint64_t user = 1;
  const uint32_t frames = 90;
  EntityLabelID cup = {7, 0};
  UserAtTime start = {user, 0};
  if (!check(world_writer_entity_label(w, start, cup, "coffee cup"), "entity label")) return 0;
  ++*samples;

  ColliderShape box;
  memset(&box, 0, sizeof box);
  box.collider_id = 70;
  box.object_id = 7;
  box.collider_type = ColliderType_Physical;
  box.shape.shape_type = ShapeType_AABB;
  box.shape.points[1].x = box.shape.points[1].y = box.shape.points[1].z = 0.2f; /* extent */
  SliceColliderShape boxes = {&box, 1};
  if (!check(world_writer_collider_geometries(w, start, boxes), "collider")) return 0;
  ++*samples;

  Vector3f32 up = {0.0f, 1.0f, 0.0f};
  for (uint32_t i = 0; i < frames; ++i) {
    UserAtTime at = {user, (int64_t)i * 11111};
    float t = (float)i / (float)frames;

    /* The head turns slowly about the vertical axis at eye height. */
    Quaternionf32 turn = quaternion_from_angle_axis(30.0f * t, &up);
    Vector3f32 eye = {0.0f, 1.6f, 0.0f};
    CameraPose head = {matrix4_from_translation_rotation(&eye, &turn)};

    /* The eyes look down at the cup's starting place, ahead of the head: the
     * camera looks along +z, and the gaze rays are in the head's space. */
    CombinedGaze combined = {{{0.0f, 0.0f, 0.0f}, {0.0f, -0.4f, 1.0f}}};
    BinocularGaze binocular = {{{-0.032f, 0.0f, 0.0f}, {0.02f, -0.4f, 1.0f}},
                               {{0.032f, 0.0f, 0.0f}, {-0.02f, -0.4f, 1.0f}}};

    ObjectPose objects[2];
    objects[0].object_id = 7; /* the cup slides along x */
    objects[0].frame_transform.local_to_world_matrix = matrix4_from_translation(t, 1.0f, 1.5f);
    objects[1].object_id = 8; /* a table that stays put */
    objects[1].frame_transform.local_to_world_matrix = matrix4_from_translation(0.0f, 0.7f, 1.5f);
    SliceObjectPose poses = {objects, 2};

    ColliderPose box_pose = {70, {objects[0].frame_transform.local_to_world_matrix}};
    SliceColliderPose box_poses = {&box_pose, 1};

    if (!check(world_writer_headset_camera(w, at, &head), "head pose")) return 0;
    if (!check(world_writer_gaze_combined(w, at, &combined), "combined gaze")) return 0;
    if (!check(world_writer_gaze_binocular(w, at, &binocular), "binocular gaze")) return 0;
    if (!check(world_writer_object_poses(w, at, poses), "object poses")) return 0;
    if (!check(world_writer_collider_poses(w, at, box_poses), "collider pose")) return 0;
    if (!check(world_writer_handle_io(w), "handle io")) return 0;
    *samples += 6;
    /* A file recorder keeps samples in memory until they are flushed: once a
     * second bounds what a crash would lose and what the recorder holds, for
     * a few percent more bytes in the file. */
    if ((i + 1) % 90 == 0 && !check(world_writer_flush(w), "flush")) return 0;
  }
  return check(world_writer_flush(w), "flush");
}

/* The time and the translation of a pose (its last column). */
static void print_position(int64_t time, const Matrix4f32* m) {
  printf(" at %lld us: position (%.3f, %.3f, %.3f)\n", (long long)time, m->m[12], m->m[13],
         m->m[14]);
}

static void print_ray(const char* what, const Rayf32* ray) {
  printf("  %s: origin (%.3f, %.3f, %.3f), direction (%.3f, %.3f, %.3f)\n", what,
         ray->origin.x, ray->origin.y, ray->origin.z, ray->direction.x, ray->direction.y,
         ray->direction.z);
}

/* Opens the recording, reads everything in it and prints the latest values of
 * each user. */
static int replay_file(const char* path) {
  WorldConnector* connector = NULL;
  WorldReader* reader = NULL;
  if (!check(world_connector_from_file(&connector, path), "world_connector_from_file")) return 0;
  int ok = check(world_connector_check_compatible(connector), "world_connector_check_compatible") &&
           check(world_reader_from_connector(&reader, connector), "world_reader_from_connector");
  check(world_connector_destroy(&connector), "world_connector_destroy");
  if (!ok) return 0;
  if (!check(world_reader_read_incremental(reader), "world_reader_read_incremental")) {
    world_reader_destroy(&reader);
    return 0;
  }

  RecordingInformation info = world_reader_recording_information(reader);
  printf("read back %s: %lld us to %lld us\n", path, (long long)info.first, (long long)info.last);
  /* Every result is copied out before the next query, which reuses its memory. */
  Sliceu64 listed = world_reader_list_users(reader);
  uint64_t users[8];
  uint64_t user_count = listed.len < 8 ? listed.len : 8;
  if (user_count > 0) memcpy(users, listed.data, (size_t)user_count * sizeof users[0]);
  for (uint64_t u = 0; u < user_count; ++u) {
    UserInTimeRange all = {users[u], info.first, info.last};
    printf("user %llu:\n", (unsigned long long)users[u]);

    TimesValuesCameraPose head = world_reader_latest_headset_camera_for(reader, all);
    if (head.values.len > 0) {
      const Matrix4f32* m = &head.values.data[0].camera_to_world_matrix;
      printf("  head");
      print_position(head.times.data[0], m);
      /* The camera looks along its z axis (the third column). */
      printf("  head looks along (%.3f, %.3f, %.3f)\n", m->m[8], m->m[9], m->m[10]);
    }

    OptionTimeValueCombinedGaze combined = world_reader_latest_gaze_combined_for(reader, all);
    if (combined.is_some) print_ray("combined gaze", &combined.t.value.gaze);
    OptionTimeValueBinocularGaze binocular = world_reader_latest_gaze_binocular_for(reader, all);
    if (binocular.is_some) {
      print_ray("left eye", &binocular.t.value.left);
      print_ray("right eye", &binocular.t.value.right);
    }

    TimesValuesObjectPose poses = world_reader_latest_object_poses_for(reader, all);
    for (uint64_t i = 0; i < poses.values.len; ++i) {
      printf("  object %llu", (unsigned long long)poses.values.data[i].object_id);
      print_position(poses.times.data[i], &poses.values.data[i].frame_transform.local_to_world_matrix);
    }

    SliceEntityLabel labels = world_reader_latest_entity_labels_for(reader, all);
    for (uint64_t i = 0; i < labels.len; ++i)
      printf("  entity %llu is labelled \"%s\"\n", (unsigned long long)labels.data[i].meta.entity,
             labels.data[i].label);

    /* A view shows the user's world at one moment; the gaze is tested
     * against the colliders there. */
    WorldView* view = NULL;
    if (!check(world_view_for_user(&view, users[u]), "world_view_for_user")) break;
    const int64_t moments[2] = {info.first, info.last};
    for (int k = 0; k < 2; ++k) {
      if (!check(world_view_scrub_to(view, reader, moments[k]), "world_view_scrub_to")) break;
      Sliceu64 hit = world_view_looked_at(view, LookedAtWith_EitherEye);
      printf("  at %lld us the gaze hits %llu collider(s)", (long long)moments[k],
             (unsigned long long)hit.len);
      for (uint64_t i = 0; i < hit.len; ++i) printf(" %llu", (unsigned long long)hit.data[i]);
      printf("\n");
    }
    check(world_view_destroy(&view), "world_view_destroy");
  }
  return check(world_reader_destroy(&reader), "world_reader_destroy");
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "session.tamsil";
  LoggerConfiguration logging = {LogLevel_Info, 0};
  init_logging(logging);

  Version stream = version_low_level_stream();
  Version data = version_tamsil_data();
  printf("tamsil: stream format %u.%u.%u, data layer %u.%u.%u\n", stream.major, stream.minor,
         stream.patch, data.major, data.minor, data.patch);

  /* To a file. */
  WorldWriter* file_writer = NULL;
  unsigned file_samples = 0;
  if (!check(world_writer_from_uri(&file_writer, path), "world_writer_from_uri")) return 1;
  int ok = record_session(file_writer, &file_samples);
  ok = check(world_writer_destroy(&file_writer), "world_writer_destroy") && ok;
  process_log_messages(print_log);
  if (!ok) return 1;
  FILE* f = fopen(path, "rb");
  long file_size = -1;
  if (f != NULL) {
    fseek(f, 0, SEEK_END);
    file_size = ftell(f);
    fclose(f);
  }
  printf("recorded %u samples into %s: %ld bytes\n", file_samples, path, file_size);
  ok = replay_file(path);
  process_log_messages(print_log);
  if (!ok) return 1;

  /* To a callback. */
  WorldWriter* callback_writer = NULL;
  unsigned callback_samples = 0;
  if (!check(world_writer_from_callback(&callback_writer, on_data), "world_writer_from_callback"))
    return 1;
  ok = record_session(callback_writer, &callback_samples);
  ok = check(world_writer_destroy(&callback_writer), "world_writer_destroy") && ok;
  process_log_messages(print_log);
  if (!ok) return 1;
  printf("recorded %u samples into the callback: %lu calls, %lu bytes\n", callback_samples,
         received.calls, received.bytes);
  printf("  %lu track description records, %lu array records, %lu payload records, "
         "%lu end record\n",
         received.records[2], received.records[1], received.records[3], received.records[5]);
  if ((long)received.bytes != file_size) {
    fprintf(stderr, "the file and the callback streams differ in length\n");
    return 1;
  }
  return 0;
}
