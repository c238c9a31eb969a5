// Received recordings: a two-user session at 90 Hz recorded twice from the
// same samples, once as a socket writer streams it (the realtime profile: one
// compressed block per world_writer_handle_io, the bytes a network reader
// mirrors into its file) and once as a file writer stores it (array records
// per track). Both files are opened with world_connector_from_file; the
// block recording is compared with the file recording: reading per sample,
// and the count and data queries of the users' own track over random 2 s
// windows (the file's figure taken as at least kLeastBaseline).
//
// Per user and frame the session stores a frame number, the camera pose,
// combined and binocular gaze, the eye tracker's time, the pupil sizes, eight
// object poses, two controller poses and one 32-byte sample of a track of
// its own ("app", "state"); once a second the first user also stores a
// heart rate ("physio", "heart_rate"), the track of the generic queries
// (received_query_cases.cpp).
//
// The session's recording is shared with those cases (received_session.hpp).
#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cases.hpp"
#include "core/world_recorder.hpp"
#include "measure.hpp"
#include "reader_session.hpp"
#include "received_session.hpp"
#include "stream/io/file_sink.hpp"

namespace tamsil::bench {

namespace {

constexpr int64_t kWindow = 2'000'000;  // 2 s
constexpr uint64_t kUsers = 2;
constexpr size_t kObjects = 8;
// Six single samples (frame number, camera, combined gaze, binocular gaze, device time, pupil
// size), eight objects, two controllers and one state sample make 17. Per-sample figures divide by
// this, so it has to change along with the record calls in record_session.
constexpr size_t kSamplesPerUserFrame = 6 + kObjects + 2 + 1;
// Frames are 11,111 us apart, so a window of 2,000,000 us holds at most 181 of them.
constexpr size_t kRoom = 256;  // samples a 2 s window can hold, with room to spare
constexpr uint16_t kStateSize = 32;

void ensure(const Status& status, const char* what) {
  if (!status.ok()) fail(std::string(what) + ": " + status.error().render());
}

// Takes the result by value so that its value can be moved out, which a move-only one such as the
// sink's unique_ptr needs. value() is reached only when the result is ok.
template <class T>
T value_of(Result<T> result, const char* what) {
  if (!result.ok()) fail(std::string(what) + ": " + result.error().render());
  return std::move(result).value();
}

}  // namespace

// Every sample is computed from the frame number, the user and the index alone, so two calls with
// the same `frames` record the same session whatever the profile. The comparisons of the query
// totals depend on this.
void record_session(const std::string& path, WriterProfile profile, size_t frames) {
  std::unique_ptr<FileSink> sink = value_of(FileSink::create(path), "FileSink::create");
  std::unique_ptr<WorldRecorder> recorder =
      value_of(WorldRecorder::create(std::move(sink), profile), "WorldRecorder::create");
  std::array<TrackHandle, kUsers> state{};
  for (uint64_t u = 0; u < kUsers; ++u) {
    const Descriptor request{"app", "state", 0, u + 1, kStateSize, WellKnownType_Unknown};
    state[u] = value_of(recorder->generic_descriptor(request), "generic_descriptor");
  }
  // Only user 1 has this track, and its sample size of sizeof(float) has to match the bytes passed
  // for each rate below.
  const Descriptor heart_rate_request{"physio", "heart_rate",  0,
                                      1,        sizeof(float), WellKnownType_Unknown};
  const TrackHandle heart_rate =
      value_of(recorder->generic_descriptor(heart_rate_request), "generic_descriptor");
  std::array<ObjectPose, kObjects> objects{};
  std::array<ControllerPose, 2> controllers{};
  std::array<uint8_t, kStateSize> bytes{};
  for (size_t f = 0; f < frames; ++f) {
    const int64_t time = static_cast<int64_t>(f) * kFrame;
    const float x = static_cast<float>(f) * 0.001f;
    for (uint64_t u = 0; u < kUsers; ++u) {
      const UserAtTime at{u + 1, time};
      CameraPose camera{};
      camera.camera_to_world_matrix = matrix4_from_translation(x, 1.7f, 0.0f);
      CombinedGaze gaze{};
      gaze.gaze.direction = {x, 0.0f, 1.0f};
      BinocularGaze binocular{gaze.gaze, gaze.gaze};
      for (size_t k = 0; k < kObjects; ++k) {
        objects[k].object_id = k;
        objects[k].frame_transform.local_to_world_matrix =
            matrix4_from_translation(static_cast<float>(k), x, 0.0f);
      }
      for (size_t c = 0; c < controllers.size(); ++c) {
        controllers[c].device = static_cast<XRInputDevice>(c + 1);
        controllers[c].transform.local_to_world_matrix = matrix4_from_translation(x, 1.0f, 0.5f);
      }
      // The low 16 bits of the frame number, low byte first: frame 300 gives 44 and 1. The other
      // 30 bytes stay zero, and the pattern repeats after 65,536 frames, about 12 minutes.
      bytes[0] = static_cast<uint8_t>(f);
      bytes[1] = static_cast<uint8_t>(f >> 8);
      ensure(recorder->record(at, static_cast<FrameNumber>(f)), "frame number");
      ensure(recorder->record(at, camera), "camera");
      ensure(recorder->record(at, gaze), "gaze");
      ensure(recorder->record(at, binocular), "binocular");
      ensure(recorder->record(at, EyeTrackerDeviceTimestamp{static_cast<uint64_t>(time)}),
             "device time");
      ensure(recorder->record(at, PupilSizeAbsolute{3.0f, 3.1f}), "pupil size");
      ensure(recorder->record_each(at, std::span<const ObjectPose>(objects)), "objects");
      ensure(recorder->record_each(at, std::span<const ControllerPose>(controllers)),
             "controllers");
      ensure(recorder->generic_data(state[u], std::span<const int64_t>(&time, 1), bytes),
             "generic data");
    }
    // Frame 0 stores a rate too, so 91 frames hold two. The rates stay between 60 and 66: frame 90
    // gives 90 % 7 = 6 and so 66.
    if (f % kFramesPerSecond == 0) {
      const float rate = 60.0f + static_cast<float>(f % 7);
      ensure(recorder->generic_data(
                 heart_rate, std::span<const int64_t>(&time, 1),
                 std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&rate), sizeof rate)),
             "heart rate");
    }
    // Called once at the end of each frame, after both users and any heart rate, so that with the
    // realtime profile a frame's samples share one block.
    ensure(recorder->handle_io(), "handle_io");
  }
  // Closing explicitly lets a failure be reported; a destructor has no way to return a status.
  ensure(recorder->close(), "close");
}

namespace {

// Looks up the state track of user 1; the other user's is not queried. The callers fetch the
// handle from the reader they query, before their clock starts.
TrackHandle state_handle(WorldReader* reader) {
  TrackHandle handle{};
  check(world_reader_generic_descriptor(reader, "app", "state", 0, 1, &handle),
        "world_reader_generic_descriptor");
  return handle;
}

struct Windows {
  std::vector<int64_t> starts;
};

// The fixed seed gives the same windows for the same arguments. The latest start leaves a full
// window before frames * kFrame, so the session has to be at least 181 frames long: with fewer the
// upper bound is negative and the distribution's range is invalid.
Windows random_windows(size_t count, size_t frames) {
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int64_t> start_of(0,
                                                  static_cast<int64_t>(frames) * kFrame - kWindow);
  Windows out;
  out.starts.resize(count);
  for (int64_t& start : out.starts) start = start_of(random);
  return out;
}

// Seconds per count query over the windows; `total` sums the counts.
double count_seconds(WorldReader* reader, const Windows& windows, uint64_t& total) {
  const TrackHandle handle = state_handle(reader);
  return timed([&] {
           for (const int64_t start : windows.starts) {
             uint32_t count = 0;
             check(world_reader_generic_count(reader, handle, start, start + kWindow - 1, &count),
                   "world_reader_generic_count");
             total += count;
           }
         }) /
         static_cast<double>(windows.starts.size());
}

double data_seconds(WorldReader* reader, const Windows& windows, uint64_t& total) {
  const TrackHandle handle = state_handle(reader);
  // Both buffers are allocated before the clock starts. The data one is passed as a bare pointer,
  // so its size, 256 * 32 = 8,192 bytes, has to cover every sample that the stamps have room for.
  std::vector<int64_t> times(kRoom);
  std::vector<uint8_t> bytes(kRoom * kStateSize);
  return timed([&] {
           for (const int64_t start : windows.starts) {
             check(world_reader_generic_data(reader, handle, start, start + kWindow - 1,
                                             SliceMuti64{times.data(), times.size()}, bytes.data()),
                   "world_reader_generic_data");
             // All 256 slots are scanned, not just those a window fills, so the total serves to
             // compare two recordings given the same windows and isn't the number of samples
             // returned. The first frame's stamp of 0 adds nothing.
             for (const int64_t time : times) total += time != 0 ? 1 : 0;
           }
         }) /
         static_cast<double>(windows.starts.size());
}

}  // namespace

// The removal comes last because both readers must have read their files by then; a caller can't
// open the paths again.
ReadSessions::ReadSessions(const std::string& blocks_path, const std::string& arrays_path)
    : received(blocks_path), stored(arrays_path) {
  received.read();
  stored.read();
  std::remove(blocks_path.c_str());
  std::remove(arrays_path.c_str());
}

void received_cases(const Settings& settings, Table& table) {
  const size_t minutes = settings.quick ? 4 : 40;
  const size_t frames = minutes * 60 * kFramesPerSecond;
  const std::string session = std::to_string(minutes) + "-minute";
  const std::string blocks_path = settings.path("received.tamsil");
  const std::string arrays_path = settings.path("stored.tamsil");
  record_session(blocks_path, WriterProfile::realtime(), frames);
  record_session(arrays_path, storage_profile(), frames);
  // For 216,000 frames this is 216,000 * 2 * 17 = 7,344,000 samples plus 2,400 heart rates. The
  // division rounds up because a second that has only begun already stores its rate.
  const double samples = static_cast<double>(frames * kUsers * kSamplesPerUserFrame +
                                             (frames + kFramesPerSecond - 1) / kFramesPerSecond);

  const Pair read = fastest_pair(
      2,
      [&] {
        ReaderSession reader(blocks_path);
        return reader.read();
      },
      [&] {
        ReaderSession reader(arrays_path);
        return reader.read();
      });
  table.add(Row{"read a received " + session + " session, per sample",
                "world_reader_read_incremental of the received (block) recording",
                "the same of its file recording", Unit::Nanoseconds, read.library * 1e9 / samples,
                read.baseline * 1e9 / samples, Target::max_ratio(1.5), ""});

  // This removes both files, so the timing of the reads, which opens them by path, has to come
  // before it.
  ReadSessions sessions(blocks_path, arrays_path);
  ReaderSession& received = sessions.received;
  ReaderSession& stored = sessions.stored;

  const Windows count_windows = random_windows(settings.quick ? 500 : 2000, frames);
  uint64_t received_total = 0;
  uint64_t stored_total = 0;
  const Pair count = fastest_pair(
      2, [&] { return count_seconds(received.reader(), count_windows, received_total); },
      [&] { return count_seconds(stored.reader(), count_windows, stored_total); });
  // Each total adds up both runs of its side over the same windows, so the two are equal when
  // every count agrees.
  if (received_total != stored_total) fail("count queries of the two recordings disagree");
  // The floor keeps a very quick baseline from deciding the ratio: 8 us against 1 us is judged as
  // 8 against 5, a ratio of 1.6 and within 2.0.
  table.add(Row{"count over 2 s of a received " + session + " session",
                "world_reader_generic_count on the received recording",
                "the same on its file recording, at least 5 us", Unit::Microseconds,
                count.library * 1e6, std::max(count.baseline, kLeastBaseline) * 1e6,
                Target::max_ratio(2.0), ""});

  const Windows data_windows = random_windows(settings.quick ? 200 : 1000, frames);
  received_total = 0;
  stored_total = 0;
  const Pair data = fastest_pair(
      2, [&] { return data_seconds(received.reader(), data_windows, received_total); },
      [&] { return data_seconds(stored.reader(), data_windows, stored_total); });
  if (received_total != stored_total) fail("data queries of the two recordings disagree");
  table.add(Row{"data over 2 s of a received " + session + " session",
                "world_reader_generic_data on the received recording, random windows",
                "the same on its file recording, at least 5 us", Unit::Microseconds,
                data.library * 1e6, std::max(data.baseline, kLeastBaseline) * 1e6,
                Target::max_ratio(2.0), ""});

  // A viewer polling the last 2 s: the same window at every poll.
  Windows latest;
  // The window ends with the session: in a full run it starts at 216,000 * 11,111 - 2,000,000 =
  // 2,397,976,000 us, and the last 180 frames fall in it.
  latest.starts.assign(settings.quick ? 200 : 1000,
                       static_cast<int64_t>(frames) * kFrame - kWindow);
  received_total = 0;
  stored_total = 0;
  const Pair polled = fastest_pair(
      2, [&] { return data_seconds(received.reader(), latest, received_total); },
      [&] { return data_seconds(stored.reader(), latest, stored_total); });
  if (received_total != stored_total) fail("polled queries of the two recordings disagree");
  table.add(Row{"data over the last 2 s, polled, " + session + " session",
                "world_reader_generic_data on the received recording, one window again and again",
                "the same on its file recording, at least 5 us", Unit::Microseconds,
                polled.library * 1e6, std::max(polled.baseline, kLeastBaseline) * 1e6,
                Target::max_ratio(2.0), ""});
}

}  // namespace tamsil::bench
