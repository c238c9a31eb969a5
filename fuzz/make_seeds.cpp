// Writes the seed corpora of the fuzz targets, all made by this library's own
// writer, into DIR/<target>/ (the committed ones live in fuzz/corpus):
//   make_seeds DIR
//
// The recordings: "every-kind" (one user, three moments, one record of every
// kind, a generic track), "two-users" (flushed in between, so tracks have
// several array records), "empty" (header and end record only) and
// "realtime" (the every-kind session as a TCP recorder streams it, in
// compressed blocks, received on loopback). The other targets' seeds are
// built from these and from encoded elements.
#include <snappy.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/record_codecs.hpp"
#include "platform/socket.hpp"
#include "platform/socket_address.hpp"
#include "stream/format/format_id.hpp"
#include "support/scratch_files.hpp"
#include "tamsil.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using tamsil::platform::Readiness;
using tamsil::platform::Socket;
using tamsil::platform::SocketAddress;

// Ends the program with status 1. Since it never returns, callers use their results right after a
// test without an else branch.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "make_seeds: %s\n", what.c_str());
  std::exit(1);
}

// Every call into the C interface goes through here, so the first error code other than Error_Ok
// stops the run. The message names the call and leaves out the code.
void check(Error code, const char* call) {
  if (code != Error_Ok) fail(std::string(call) + " failed");
}

Matrix4f32 translation(float x, float y, float z) { return matrix4_from_translation(x, y, z); }

// One user's records of every kind at one moment; `step` counts the moments.
void store_every_kind(WorldWriter* w, uint64_t user, int64_t time, uint32_t step) {
  // The moment shared by the calls below, apart from the video frame, which takes the user alone.
  // Slices such as {poses, 2} pair a local array with its length, so the count must follow any
  // change to the array.
  const UserAtTime at{user, time};
  const float f = static_cast<float>(step);
  const uint32_t frame = 100 + step;
  check(world_writer_frame_number(w, at, &frame), "frame number");
  const CameraPose camera{translation(0, 1.7f, f)};
  check(world_writer_headset_camera(w, at, &camera), "camera");
  const StereoViews views{translation(-0.03f, 0, 0), translation(0.03f, 0, 0)};
  check(world_writer_headset_views(w, at, &views), "views");
  const StereoProjections projections{translation(1, 0, 0), translation(0, 1, 0)};
  check(world_writer_headset_projections(w, at, &projections), "projections");
  const Rayf32 ray{{0, 1.7f, 0}, {0, 0, -1}};
  const CombinedGaze combined{ray};
  check(world_writer_gaze_combined(w, at, &combined), "combined gaze");
  const BinocularGaze binocular{ray, ray};
  check(world_writer_gaze_binocular(w, at, &binocular), "binocular gaze");
  // Twice the session time, so the two clocks can be told apart: at step 1 the time is 12111 and
  // the device value 24222.
  const EyeTrackerDeviceTimestamp device{static_cast<uint64_t>(time) * 2};
  check(world_writer_gaze_eye_tracker_device_time(w, at, &device), "device time");
  const ConvergenceDistance distance{1.5f + f};
  check(world_writer_gaze_convergence_distance(w, at, &distance), "convergence");
  const PositionGuide guide{{0.5f, 0.5f}, {0.4f, 0.5f}};
  check(world_writer_gaze_position_guide(w, at, &guide), "position guide");
  const PupilSizeAbsolute pupil{3.1f, 3.2f};
  check(world_writer_gaze_pupil_size_absolute(w, at, &pupil), "pupil size");
  const EntrancePupilData entrance{{-0.03f, 0, 0}, {0.03f, 0, 0}};
  check(world_writer_gaze_entrance_pupil(w, at, &entrance), "entrance pupil");
  // The value for 7 stays 1, while the one for 8 goes 0, 1, 0 over the three steps.
  const InstanceLifetime lifetimes[] = {{7, 1}, {8, static_cast<uint8_t>(step % 2)}};
  check(world_writer_instance_lifetime(w, at, {lifetimes, 2}), "lifetime");
  const ObjectPose poses[] = {{7, {translation(0, 1, -2)}}, {8, {translation(f, 0, -3)}}};
  check(world_writer_object_poses(w, at, {poses, 2}), "object poses");
  const ObjectMesh meshes[] = {{7, 70}};
  check(world_writer_object_meshes(w, at, {meshes, 1}), "object meshes");
  const Vector3f32 vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const int32_t indices[] = {0, 1, 2};
  // The id is 70, 71, 72 over the steps, so each moment adds a new mesh; only the first has the 70
  // that object 7 is paired with above.
  check(world_writer_mesh_data(w, at, 70 + step, {vertices, 3}, {indices, 3}), "mesh data");
  // The label changes once, from "cup" at step 0 to "mug" at step 1, and is then repeated at step
  // 2.
  check(world_writer_entity_label(w, at, EntityLabelID{7, 0}, step == 0 ? "cup" : "mug"), "label");
  const Shape box{ShapeType_AABB, {{0, 1, -2}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}}};
  const ColliderShape colliders[] = {{17, 7, ColliderType_Physical, box}};
  check(world_writer_collider_geometries(w, at, {colliders, 1}), "colliders");
  const ColliderPose collider_poses[] = {{17, {translation(0, 1, -2)}}};
  check(world_writer_collider_poses(w, at, {collider_poses, 1}), "collider poses");
  const Gizmo3D gizmos[] = {{27,
                             {ShapeType_Sphere, {{0, 0, 0}, {0.1f, 0, 0}, {0, 0, 0}}},
                             {translation(1, 1, 1)},
                             {255, 0, 0}}};
  check(world_writer_gizmos_3d(w, at, {gizmos, 1}), "gizmos");
  // One byte per pixel: 2 x 2 pixels give the 4 bytes that the descriptor and the slice both
  // state. Change all three together.
  const uint8_t pixels[] = {0, 64, 128, 255};
  const ImageDescriptor image{1, ImageFormat_RawMonochromeU8, {2, 2}, 4};
  check(world_writer_image(w, at, &image, {pixels, 4}), "image");
  // Value-initialized, so every button not set below is stored as zero.
  ControllerButtonState buttons{};
  buttons.device = XRInputDevice_Right;
  buttons.trigger_button = static_cast<uint8_t>(step % 2);
  check(world_writer_controller_button_state(w, at, {&buttons, 1}), "buttons");
  const ControllerPose controller{XRInputDevice_Left, {translation(-0.2f, 1.2f, -0.3f)}};
  check(world_writer_controller_poses(w, at, {&controller, 1}), "controller pose");

  // The frame carries its time in rendered_time instead of a UserAtTime. Fields not assigned here
  // stay zero.
  VideoFrameDescriptor video{};
  video.track = VideoTrack_RenderedGame;
  video.format = VideoFormat_CommonVideoH264v1;
  video.dimensions = {16, 16};
  video.common_meta.frame_type = step == 0 ? FrameType_Init : FrameType_KeyFrame;
  video.common_meta.frame_id = step;
  video.common_meta.rendered_time = time;
  // The last byte is the step, so the three payloads differ while keeping the same length of 6
  // bytes.
  const uint8_t packet[] = {0, 0, 0, 1, 0x67, static_cast<uint8_t>(step)};
  check(world_writer_video_frame(w, user, &video, {packet, sizeof packet}), "video frame");
}

// Stores the moments 1000, 12111 and 23222 for user 1 and calls after_step once behind each. A
// file session passes an empty function; the TCP session uses the call to move bytes from the
// recorder to its client.
void record_every_kind(WorldWriter* w, const std::function<void()>& after_step) {
  Descriptor request{};
  request.cls = "heart";
  request.prop = "rate";
  request.entity_id = 3;
  request.user = 1;
  // Four bytes per sample, the size of the float handed to world_writer_generic_data below. That
  // call gets a bare pointer, so length, type and variable must agree.
  request.len = 4;
  request.well_known_type = WellKnownType_F32;
  TrackHandle handle{};
  // Must come before the loop: it fills in the handle under which each rate is stored.
  check(world_writer_generic_descriptor(w, request, &handle), "generic descriptor");
  for (uint32_t step = 0; step < 3; ++step) {
    const int64_t time = 1000 + 11111 * static_cast<int64_t>(step);
    store_every_kind(w, 1, time, step);
    const int64_t times[] = {time};
    const float rate = 60 + static_cast<float>(step);
    check(world_writer_generic_data(w, handle, {times, 1}, &rate), "generic data");
    after_step();
  }
}

void record_two_users(WorldWriter* w) {
  for (uint32_t step = 0; step < 5; ++step) {
    for (const uint64_t user : {1, 2}) {
      // Both users get the same times, 5000 to 25000 in steps of 5000, so only the user tells
      // their samples apart.
      const UserAtTime at{user, 5000 * static_cast<int64_t>(step + 1)};
      const uint32_t frame = step;
      check(world_writer_frame_number(w, at, &frame), "frame number");
      const CameraPose camera{translation(static_cast<float>(user), 1.6f, 0)};
      check(world_writer_headset_camera(w, at, &camera), "camera");
      const CombinedGaze gaze{{{0, 1.6f, 0}, {0, 0, -1}}};
      check(world_writer_gaze_combined(w, at, &gaze), "gaze");
    }
    // Flushes after steps 1 and 3, which splits the samples into steps 0-1, 2-3 and 4. No flush
    // call follows the last step; destroying the writer is what comes next.
    if (step % 2 == 1) check(world_writer_flush(w), "flush");
  }
}

// Reads raw bytes, with no skipping of white space. A file that does not open gives an empty
// vector.
Bytes read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes file_recording(const std::function<void(WorldWriter*)>& session) {
  const std::string path = tamsil_fuzz::scratch_path("seed.tamsil");
  WorldWriter* w = nullptr;
  check(world_writer_from_uri(&w, path.c_str()), "world_writer_from_uri");
  session(w);
  // The file is read only after the writer is gone, because a session need not flush: the
  // every-kind one never does in a file.
  check(world_writer_destroy(&w), "world_writer_destroy");
  return read_all(path);
}

// Takes what the socket has now, waiting up to `wait` for the first byte.
bool receive_some(Socket& socket, Bytes& out, std::chrono::milliseconds wait) {
  bool ready = false;
  // True means only that the end of the stream has not been seen, so a timeout or a failed wait
  // also returns it.
  if (!socket.wait(Readiness::Readable, wait, &ready).ok() || !ready) return true;
  // One call takes at most 4096 bytes; callers repeat it to get more.
  uint8_t buffer[4096];
  size_t count = 0;
  if (!socket.receive(buffer, sizeof buffer, &count).ok()) fail("receive");
  out.insert(out.end(), buffer, buffer + count);
  // A readable socket that yields no bytes has been closed by its peer. This is the only false
  // result, and it ends the final loop of realtime_recording.
  return count > 0;
}

// The every-kind session from a TCP recorder on a free loopback port.
Bytes realtime_recording() {
  // Listening on port 0 lets the system choose a free port. The probe is there only to learn its
  // number, and is closed before the recorder takes the same address.
  Socket probe;
  if (!Socket::listen(SocketAddress::ipv4_loopback(0), 1, &probe).ok()) fail("listen");
  SocketAddress address = SocketAddress::ipv4_loopback(0);
  if (!probe.local_address(&address).ok()) fail("local address");
  (void)probe.close();

  WorldWriter* w = nullptr;
  check(world_writer_from_uri(&w, address.to_string().c_str()), "world_writer_from_uri");
  Socket client;
  bool pending = false;
  // The connection may still be in progress here; pending is not looked at, since the wait for the
  // stream header below shows whether it came about.
  if (!Socket::connect(address, &client, &pending).ok()) fail("connect");
  Bytes stream;
  // A flush takes a waiting client even when nothing is pending.
  for (int i = 0; i < 20 && stream.size() < tamsil::StreamHeader::kSize; ++i) {
    // At most 20 rounds of up to 50 ms of waiting, about a second. The session starts only once
    // the header is here, so the client is already attached when the first sample is written.
    check(world_writer_flush(w), "flush");
    receive_some(client, stream, std::chrono::milliseconds(50));
  }
  if (stream.size() < tamsil::StreamHeader::kSize) fail("no stream header from the recorder");
  // Recorder and client share this thread, so they take turns: the recorder gets to send, then the
  // client reads.
  record_every_kind(w, [&] {
    check(world_writer_handle_io(w), "handle io");
    receive_some(client, stream, std::chrono::milliseconds(50));
  });
  check(world_writer_destroy(&w), "world_writer_destroy");
  // The work is in the condition. Quiet rounds do not stop it, only the closed connection or the
  // limit of 100 rounds, about ten seconds of waiting.
  for (int i = 0; i < 100 && receive_some(client, stream, std::chrono::milliseconds(100)); ++i) {
  }
  return stream;
}

Bytes joined(std::initializer_list<Bytes> files) {
  Bytes out;
  for (const Bytes& file : files) {
    // Puts the separator between files, not before the first or after the last. The test looks at
    // the output so far, so an empty leading file adds no separator.
    if (!out.empty())
      out.insert(out.end(), tamsil_fuzz::kFileSeparator.begin(), tamsil_fuzz::kFileSeparator.end());
    out.insert(out.end(), file.begin(), file.end());
  }
  return out;
}

Bytes prefixed(uint8_t first, const Bytes& rest) {
  // Braces make a vector of one element holding the selector; parentheses would make one of that
  // many zeros.
  Bytes out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

void put(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  // Replaces a seed of the same name. A failed open leaves the stream in its failed state, so the
  // single test after the write catches that too.
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + (dir / name).string());
}

// The selectors of decode_records_fuzzer.cpp: the 25 element types, then the
// record header, the track description, a compressed array, a record stream.
constexpr uint8_t kElementTypes = 25;

void decode_seeds(const fs::path& dir, const Bytes& every_kind, const Bytes& realtime) {
  for (uint8_t type = 0; type < kElementTypes; ++type) {
    // An all-zero stored form decodes for every type: enumerations are stored
    // as variant indices.
    put(dir, "element-" + std::to_string(type), prefixed(type, Bytes(tamsil::kMaxSlot, 0)));
  }
  // Kind byte 1 and the little-endian length 36, without a body, as the decoder chosen by selector
  // 25 looks at the header alone.
  put(dir, "record-header", prefixed(kElementTypes, {1, 36, 0, 0, 0}));
  Bytes description(96, 0);
  const std::string cls = "heart";
  std::copy(cls.begin(), cls.end(), description.begin());
  // Byte 92 holds the length of the name at the start, here 5 for "heart"; the rest stays zero.
  description[92] = static_cast<uint8_t>(cls.size());
  put(dir, "description", prefixed(kElementTypes + 1, description));
  const std::string text = "every length from a file is checked before it is used";
  std::string compressed;
  snappy::Compress(text.data(), text.size(), &compressed);
  // The uncompressed length as four little-endian bytes, here 53. Only the lowest is filled in, so
  // the text must stay shorter than 256 bytes.
  Bytes array{static_cast<uint8_t>(text.size()), 0, 0, 0};
  array.insert(array.end(), compressed.begin(), compressed.end());
  put(dir, "compressed-array", prefixed(kElementTypes + 2, array));
  // Drops the stream header, since the fuzz target puts a valid one of its own in front of the
  // records. The stream must be at least that long.
  const auto records = [](const Bytes& stream) {
    return Bytes(stream.begin() + tamsil::StreamHeader::kSize, stream.end());
  };
  put(dir, "stream-every-kind", prefixed(kElementTypes + 3, records(every_kind)));
  put(dir, "stream-realtime", prefixed(kElementTypes + 3, records(realtime)));
}

// write_records programs: every operation once with small arguments, and a
// run of frame numbers with flushes between them.
void write_seeds(const fs::path& dir) {
  constexpr uint8_t kOperations = 27;
  Bytes each;
  for (uint8_t op = 0; op < kOperations; ++op) {
    // Each operation takes 45 bytes: these five, then 40 filler bytes of value 0, 1 or 2 by turns.
    // All 27 together make 1215.
    const Bytes step{op, 0, 100, 0, 2};
    each.insert(each.end(), step.begin(), step.end());
    each.insert(each.end(), 40, static_cast<uint8_t>(op % 3));
  }
  put(dir, "every-operation", each);
  Bytes frames;
  for (uint8_t i = 0; i < 8; ++i) {
    const Bytes step{0, static_cast<uint8_t>(i % 2), 16, 0, i, 0, 0, 0};
    frames.insert(frames.end(), step.begin(), step.end());
    // Operation 26, the last one, goes in after i = 2 and i = 5, so the eight frame steps fall
    // into runs of 3, 3 and 2.
    if (i % 3 == 2) frames.insert(frames.end(), {26, 0, 0, 0});
  }
  put(dir, "frame-numbers", frames);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) fail("usage: make_seeds DIR");
  const fs::path root(argv[1]);
  // All four recordings are made before the first seed is written, so a failure while recording
  // leaves the directory untouched.
  const Bytes every_kind = file_recording([](WorldWriter* w) { record_every_kind(w, [] {}); });
  const Bytes two_users = file_recording(record_two_users);
  const Bytes empty = file_recording([](WorldWriter*) {});
  const Bytes realtime = realtime_recording();

  put(root / "read_file", "every-kind", every_kind);
  put(root / "read_file", "two-users", two_users);
  put(root / "read_file", "empty", empty);
  put(root / "read_file", "realtime", realtime);
  put(root / "read_file", "with-companion", joined({every_kind, two_users}));
  put(root / "read_network", "realtime", realtime);
  put(root / "read_network", "every-kind", every_kind);
  put(root / "read_network", "empty", empty);
  put(root / "read_stacked", "two", joined({every_kind, two_users}));
  put(root / "read_stacked", "three", joined({two_users, realtime, empty}));
  // The single byte '-' takes the place of the second recording.
  put(root / "read_stacked", "one-missing", joined({every_kind, {'-'}}));
  decode_seeds(root / "decode_records", every_kind, realtime);
  write_seeds(root / "write_records");
  std::printf("seeds written to %s\n", root.string().c_str());
  return 0;
}
