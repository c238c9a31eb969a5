// Queries over what a reader holds:
// - the latest combined gaze inside a 1 s range on a track of 10^6 samples,
//   at random places, against one binary search (std::upper_bound) over the
//   same time stamps at the same places;
// - world_reader_track_times over the user's eight object tracks against a
//   copy of the same time stamps.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cases.hpp"
#include "gaze_series.hpp"
#include "measure.hpp"
#include "reader_session.hpp"

namespace tamsil::bench {

namespace {

constexpr int64_t kSecond = 1'000'000;

// Averages over `queries` random 1 s ranges ending inside the track.
void latest_case(const Settings& settings, Table& table) {
  constexpr size_t kSamples = 1'000'000;
  // Quick mode cuts only the number of queries; the track keeps its 10^6 samples, so the row's
  // title holds in both modes.
  const size_t queries = settings.quick ? 200'000 : 2'000'000;
  const std::string path = settings.path("latest.tamsil");
  record_gaze_file(path, kSamples, gaze_chunk());
  ReaderSession session(path);
  session.read();
  std::remove(path.c_str());

  std::vector<int64_t> times(kSamples);
  // These stamps have to match the recorded ones, sample i at i * kFrameMicros, or the comparison
  // of the sums below stops the program.
  for (size_t i = 0; i < kSamples; ++i) times[i] = static_cast<int64_t>(i) * kFrameMicros;
  std::mt19937_64 random(3);
  std::uniform_int_distribution<int64_t> end_of(0, times.back());
  std::vector<int64_t> ends(queries);
  for (int64_t& end : ends) end = end_of(random);

  int64_t library_sum = 0;
  int64_t baseline_sum = 0;
  const Pair best = fastest_pair(
      3,
      [&] {
        return timed([&] {
          for (const int64_t end : ends) {
            const OptionTimeValueCombinedGaze found = world_reader_latest_gaze_combined_for(
                session.reader(), UserInTimeRange{kUser, end - kSecond, end});
            library_sum += found.is_some ? found.t.time : -1;
          }
        });
      },
      [&] {
        return timed([&] {
          for (const int64_t end : ends) {
            // upper_bound finds the first stamp after `end`, so the one before it is the latest at
            // or before `end`: with stamps 0, 10 and 20 and an end of 15 it points at 20, and the
            // answer is 10. The test against begin() must come first, since there is no element
            // before it to read.
            const auto after = std::upper_bound(times.begin(), times.end(), end);
            const bool some = after != times.begin() && *(after - 1) >= end - kSecond;
            baseline_sum += some ? *(after - 1) : -1;
          }
        });
      });
  // Both sums run over all three runs of their side, and a query that finds nothing adds -1, so
  // equal answers give equal sums. Comparing them also keeps the results in use, so that the timed
  // loops can't be dropped as dead work.
  if (library_sum != baseline_sum) fail("latest query and binary search disagree");
  const double n = static_cast<double>(queries);
  // Seconds for the whole list become nanoseconds per query: 0.4 s over 2,000,000 queries gives
  // 200.
  table.add(Row{"latest-in-range query, 10^6-sample track",
                "world_reader_latest_gaze_combined_for, per query",
                "one std::upper_bound over the same times", Unit::Nanoseconds,
                best.library * 1e9 / n, best.baseline * 1e9 / n, Target::max_value(1000.0), ""});
}

void track_times_case(const Settings& settings, Table& table) {
  constexpr size_t kObjects = 8;
  const size_t frames = settings.quick ? 25'000 : 250'000;
  const std::string path = settings.path("objects.tamsil");
  std::vector<std::vector<int64_t>> per_object(kObjects);
  {
    WorldWriter* writer = nullptr;
    check(world_writer_from_uri(&writer, path.c_str()), "world_writer_from_uri");
    ObjectPose pose{};
    pose.frame_transform.local_to_world_matrix = matrix4_from_translation(1.0f, 2.0f, 3.0f);
    for (size_t f = 0; f < frames; ++f) {
      for (size_t k = 0; k < kObjects; ++k) {
        // Each object a microsecond after the one before: no time shared.
        const int64_t time = static_cast<int64_t>(f) * kFrameMicros + static_cast<int64_t>(k);
        pose.object_id = k;
        pose.frame_transform.local_to_world_matrix.m[12] = static_cast<float>(f);
        check(world_writer_object_poses(writer, UserAtTime{kUser, time}, SliceObjectPose{&pose, 1}),
              "world_writer_object_poses");
        per_object[k].push_back(time);
      }
    }
    // The writer is destroyed, with the result checked, before a reader opens the same file.
    check(world_writer_destroy(&writer), "world_writer_destroy");
  }
  ReaderSession session(path);
  session.read();
  std::remove(path.c_str());

  const size_t total = kObjects * frames;
  std::vector<int64_t> copy(total);
  const Pair best = fastest_pair(
      3,
      [&] {
        return timed([&] {
          const Slicei64 got =
              world_reader_track_times(session.reader(), kUser, TrackedData_Objects);
          // Only the number of stamps is compared, not their values or order: 8 * 250,000 =
          // 2,000,000 in a full run.
          if (got.len != total) fail("track times: unexpected count");
        });
      },
      [&] {
        return timed([&] {
          // `at` counts elements while memcpy takes bytes, hence the sizeof on the length alone.
          // The tracks land one after another in a buffer allocated before the clock starts.
          size_t at = 0;
          for (const std::vector<int64_t>& times : per_object) {
            std::memcpy(copy.data() + at, times.data(), times.size() * sizeof(int64_t));
            at += times.size();
          }
        });
      });
  table.add(Row{"track times, 8 object tracks of " + std::to_string(frames) + " samples",
                "world_reader_track_times", "a copy of the same times", Unit::Milliseconds,
                best.library * 1e3, best.baseline * 1e3, Target::none(), ""});
}

}  // namespace

void query_cases(const Settings& settings, Table& table) {
  latest_case(settings, table);
  track_times_case(settings, table);
}

}  // namespace tamsil::bench
