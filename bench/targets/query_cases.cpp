// Queries over what a reader holds:
// - the latest combined gaze inside a 1 s range on a track of 10^6 samples,
//   at random places, against one binary search (std::upper_bound) over the
//   same time stamps at the same places;
// - world_reader_track_times over the user's eight object tracks against a
//   copy of the same time stamps;
// - a world-view scrub with ten times the colliders, and the entity-label
//   query with ten times the labels: linear costs grow ten times.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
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
// Runs of the scrub and the label query at each size: the fastest is kept.
constexpr int kGrowthRuns = 7;

// Averages over `queries` random 1 s ranges ending inside the track.
void latest_case(const Settings& settings, Table& table) {
  constexpr size_t kSamples = 1'000'000;
  const size_t queries = settings.quick ? 200'000 : 2'000'000;
  const std::string path = settings.path("latest.tamsil");
  record_gaze_file(path, kSamples, gaze_chunk());
  ReaderSession session(path);
  session.read();
  std::remove(path.c_str());

  std::vector<int64_t> times(kSamples);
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
            const auto after = std::upper_bound(times.begin(), times.end(), end);
            const bool some = after != times.begin() && *(after - 1) >= end - kSecond;
            baseline_sum += some ? *(after - 1) : -1;
          }
        });
      });
  if (library_sum != baseline_sum) fail("latest query and binary search disagree");
  const double n = static_cast<double>(queries);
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
          if (got.len != total) fail("track times: unexpected count");
        });
      },
      [&] {
        return timed([&] {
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

// One user's n colliders, each with a shape and two poses.
std::string record_colliders(const Settings& settings, size_t n) {
  const std::string path = settings.path("colliders-" + std::to_string(n) + ".tamsil");
  std::vector<ColliderShape> shapes(n);
  std::vector<ColliderPose> poses(n);
  for (size_t i = 0; i < n; ++i) {
    shapes[i].collider_id = i;
    shapes[i].object_id = i;
    shapes[i].collider_type = ColliderType_Physical;
    shapes[i].shape.shape_type = ShapeType_AABB;
    shapes[i].shape.points[1] = {1.0f, 1.0f, 1.0f};
    poses[i].collider_id = i;
    poses[i].frame_transform.local_to_world_matrix =
        matrix4_from_translation(static_cast<float>(i), 0.0f, 10.0f);
  }
  WorldWriter* writer = nullptr;
  check(world_writer_from_uri(&writer, path.c_str()), "world_writer_from_uri");
  check(world_writer_collider_geometries(writer, UserAtTime{kUser, 0},
                                         SliceColliderShape{shapes.data(), n}),
        "world_writer_collider_geometries");
  for (int64_t time : {int64_t{0}, kFrameMicros}) {
    check(world_writer_collider_poses(writer, UserAtTime{kUser, time},
                                      SliceColliderPose{poses.data(), n}),
          "world_writer_collider_poses");
  }
  check(world_writer_destroy(&writer), "world_writer_destroy");
  return path;
}

double scrub_seconds(const Settings& settings, size_t n) {
  const std::string path = record_colliders(settings, n);
  ReaderSession session(path);
  session.read();
  std::remove(path.c_str());
  WorldView* view = nullptr;
  check(world_view_for_user(&view, kUser), "world_view_for_user");
  const double seconds = fastest(kGrowthRuns, [&] {
    return timed([&] {
      check(world_view_scrub_to(view, session.reader(), kFrameMicros), "world_view_scrub_to");
    });
  });
  if (world_view_collider_poses(view).len != n) fail("scrub: unexpected collider count");
  check(world_view_destroy(&view), "world_view_destroy");
  return seconds;
}

double label_query_seconds(const Settings& settings, size_t n) {
  const std::string path = settings.path("labels-" + std::to_string(n) + ".tamsil");
  {
    WorldWriter* writer = nullptr;
    check(world_writer_from_uri(&writer, path.c_str()), "world_writer_from_uri");
    for (size_t i = 0; i < n; ++i) {
      const std::string text = "label of entity " + std::to_string(i);
      check(world_writer_entity_label(writer, UserAtTime{kUser, static_cast<int64_t>(i)},
                                      EntityLabelID{i, 0}, text.c_str()),
            "world_writer_entity_label");
    }
    check(world_writer_destroy(&writer), "world_writer_destroy");
  }
  ReaderSession session(path);
  session.read();
  std::remove(path.c_str());
  const UserInTimeRange everything{kUser, std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max()};
  return fastest(kGrowthRuns, [&] {
    return timed([&] {
      if (world_reader_latest_entity_labels_for(session.reader(), everything).len != n) {
        fail("label query: unexpected label count");
      }
    });
  });
}

void growth_cases(const Settings& settings, Table& table) {
  const size_t small = settings.quick ? 800 : 8'000;
  const std::string names = settings.quick ? "8,000 against 800" : "80,000 against 8,000";
  const double scrub_small = scrub_seconds(settings, small);
  const double scrub_large = scrub_seconds(settings, small * 10);
  table.add(Row{"scrub, " + names + " colliders", "world_view_scrub_to at ten times the colliders",
                "the same at the smaller count", Unit::Milliseconds, scrub_large * 1e3,
                scrub_small * 1e3, Target::max_ratio(10.0), ""});
  const double labels_small = label_query_seconds(settings, small);
  const double labels_large = label_query_seconds(settings, small * 10);
  table.add(Row{"label query, " + names + " labels",
                "world_reader_latest_entity_labels_for at ten times the labels",
                "the same at the smaller count", Unit::Milliseconds, labels_large * 1e3,
                labels_small * 1e3, Target::max_ratio(10.0), ""});
}

}  // namespace

void query_cases(const Settings& settings, Table& table) {
  latest_case(settings, table);
  track_times_case(settings, table);
  growth_cases(settings, table);
}

}  // namespace tamsil::bench
