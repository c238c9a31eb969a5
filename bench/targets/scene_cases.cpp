// Large scenes: one user's colliders, each with a box shape and two poses, at a
// smaller and at ten times the count, where linear costs grow ten times:
// - reading the whole recording (a fresh reader each run), and its cost
//   per collider at the larger count;
// - a world-view scrub to the poses' time;
// - the entity-label query over all time, at as many labels.
// Each figure is the median of runs spaced apart, the two sizes alternating
// so that both meet the same conditions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "cases.hpp"
#include "gaze_series.hpp"
#include "measure.hpp"
#include "reader_session.hpp"

namespace tamsil::bench {

namespace {

// A comparison sleeps 2 * runs pauses in total, because the pause comes before each size in every
// round: 18 * 300 ms = 5.4 s in full mode, 6 * 50 ms = 0.3 s in quick mode.
struct Spacing {
  int runs;
  std::chrono::milliseconds pause;
};

// Both run counts are odd, so the median is the time of a real run and not the mean of two.
Spacing spacing(const Settings& settings) {
  if (settings.quick) return Spacing{3, std::chrono::milliseconds(50)};
  return Spacing{9, std::chrono::milliseconds(300)};
}

// Takes its own copy because sorting reorders the values. The list must not be empty: with n = 0
// the even branch would index before the start. For {4, 1, 3, 2} the result is (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The medians of `runs` runs of each, alternating, with a pause before each.
template <class Small, class Large>
Pair spaced_medians(const Spacing& spacing, Small&& small, Large&& large) {
  std::vector<double> smalls;
  std::vector<double> larges;
  for (int i = 0; i < spacing.runs; ++i) {
    std::this_thread::sleep_for(spacing.pause);
    smalls.push_back(small());
    std::this_thread::sleep_for(spacing.pause);
    larges.push_back(large());
  }
  // The larger count goes first because the rows below read it as the library figure and the
  // smaller one as the baseline. Swapped, a linear cost would show a ratio near 0.1 and meet the
  // 10x target whatever happened.
  return Pair{median(larges), median(smalls)};
}

// One user's n colliders, each with a box shape and two poses.
std::string record_colliders(const Settings& settings, size_t n) {
  // The count in the name keeps the two sizes apart, since both files exist while the runs
  // alternate.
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
    // The x offset is the collider's index, so no two colliders share a matrix. A float holds
    // every index used here (up to 79,999) exactly.
    poses[i].frame_transform.local_to_world_matrix =
        matrix4_from_translation(static_cast<float>(i), 0.0f, 10.0f);
  }
  WorldWriter* writer = nullptr;
  check(world_writer_from_uri(&writer, path.c_str()), "world_writer_from_uri");
  check(world_writer_collider_geometries(writer, UserAtTime{kUser, 0},
                                         SliceColliderShape{shapes.data(), n}),
        "world_writer_collider_geometries");
  // Both times store the same pose array, so only the timestamp differs. The second time is the
  // one scrub() goes to.
  for (int64_t time : {int64_t{0}, kFrameMicros}) {
    check(world_writer_collider_poses(writer, UserAtTime{kUser, time},
                                      SliceColliderPose{poses.data(), n}),
          "world_writer_collider_poses");
  }
  // The path is handed back only after the writer is destroyed, so no reader in this code opens a
  // recording that is still being written.
  check(world_writer_destroy(&writer), "world_writer_destroy");
  return path;
}

// Label i belongs to entity i at time i. With no entity repeated, a query for the latest labels
// must return exactly n of them, which LabelScene::query checks.
std::string record_labels(const Settings& settings, size_t n) {
  const std::string path = settings.path("labels-" + std::to_string(n) + ".tamsil");
  WorldWriter* writer = nullptr;
  check(world_writer_from_uri(&writer, path.c_str()), "world_writer_from_uri");
  for (size_t i = 0; i < n; ++i) {
    const std::string text = "label of entity " + std::to_string(i);
    check(world_writer_entity_label(writer, UserAtTime{kUser, static_cast<int64_t>(i)},
                                    EntityLabelID{i, 0}, text.c_str()),
          "world_writer_entity_label");
  }
  check(world_writer_destroy(&writer), "world_writer_destroy");
  return path;
}

// A read recording of n colliders and a view of its user.
class ColliderScene {
 public:
  // Members are initialised in the order they are declared, so path_ must stay above session_: the
  // recording has to exist before the session is opened on it. The read here happens once, which
  // keeps loading out of the scrub times.
  ColliderScene(const Settings& settings, size_t n)
      : n_(n), path_(record_colliders(settings, n)), session_(path_) {
    session_.read();
    check(world_view_for_user(&view_, kUser), "world_view_for_user");
  }
  ~ColliderScene() {
    // The destructor body runs before the members are destroyed, so the view goes while session_
    // still exists.
    check(world_view_destroy(&view_), "world_view_destroy");
    std::remove(path_.c_str());
  }
  // A copy would hold the same view pointer and path, and both destructors would then destroy the
  // view and remove the file.
  ColliderScene(const ColliderScene&) = delete;
  ColliderScene& operator=(const ColliderScene&) = delete;

  // A fresh reader's whole read of the recording.
  double read() const {
    ReaderSession fresh(path_);
    return fresh.read();
  }
  double scrub() {
    const double seconds = timed([&] {
      check(world_view_scrub_to(view_, session_.reader(), kFrameMicros), "world_view_scrub_to");
    });
    // Checked after the clock has stopped. A scrub that produced fewer poses than were recorded
    // would otherwise pass as a fast one.
    if (world_view_collider_poses(view_).len != n_) fail("scrub: unexpected collider count");
    return seconds;
  }

 private:
  size_t n_;
  std::string path_;
  ReaderSession session_;
  WorldView* view_ = nullptr;
};

class LabelScene {
 public:
  LabelScene(const Settings& settings, size_t n)
      : n_(n), path_(record_labels(settings, n)), session_(path_) {
    session_.read();
  }
  ~LabelScene() { std::remove(path_.c_str()); }
  LabelScene(const LabelScene&) = delete;
  LabelScene& operator=(const LabelScene&) = delete;

  double query() {
    // The full int64_t range takes in every label time, 0 to n - 1, so the expected count is the
    // whole recording.
    const UserInTimeRange everything{kUser, std::numeric_limits<int64_t>::min(),
                                     std::numeric_limits<int64_t>::max()};
    return timed([&] {
      // The length test sits inside the timed part, but it adds just one comparison to the query.
      if (world_reader_latest_entity_labels_for(session_.reader(), everything).len != n_) {
        fail("label query: unexpected label count");
      }
    });
  }

 private:
  size_t n_;
  std::string path_;
  ReaderSession session_;
};

}  // namespace

// Both scenes of a kind are built before any of their runs, so recording and first reads stay
// outside the figures. The count texts are written by hand and must be changed together with
// `small` and the factor of ten.
void scene_cases(const Settings& settings, Table& table) {
  const size_t small = settings.quick ? 800 : 8'000;
  const size_t large = small * 10;
  const std::string names = settings.quick ? "8,000 against 800" : "80,000 against 8,000";
  const std::string count = settings.quick ? "8,000" : "80,000";
  const Spacing spaced = spacing(settings);
  {
    ColliderScene smaller(settings, small);
    ColliderScene larger(settings, large);
    const Pair read = spaced_medians(
        spaced, [&] { return smaller.read(); }, [&] { return larger.read(); });
    table.add(Row{"read a scene, " + names + " colliders",
                  "world_reader_read_incremental at ten times the colliders",
                  "the same at the smaller count", Unit::Milliseconds, read.library * 1e3,
                  read.baseline * 1e3, Target::max_ratio(10.0), ""});
    // Reuses the medians of the row above, divided by each size's own count: 0.08 s for 80,000
    // colliders is 1,000 ns each. The target looks at the larger count alone; the baseline is
    // there for comparison.
    table.add(Row{"read a scene of " + count + " colliders, per collider",
                  "world_reader_read_incremental per collider (a box and two poses)",
                  "the same at the smaller count", Unit::Nanoseconds,
                  read.library * 1e9 / static_cast<double>(large),
                  read.baseline * 1e9 / static_cast<double>(small), Target::max_value(2000.0), ""});
    const Pair scrub = spaced_medians(
        spaced, [&] { return smaller.scrub(); }, [&] { return larger.scrub(); });
    table.add(Row{"scrub, " + names + " colliders",
                  "world_view_scrub_to at ten times the colliders", "the same at the smaller count",
                  Unit::Milliseconds, scrub.library * 1e3, scrub.baseline * 1e3,
                  Target::max_ratio(10.0), ""});
  }
  // The block above has closed, so the collider sessions, views and files are gone before the
  // labels are recorded.
  LabelScene smaller(settings, small);
  LabelScene larger(settings, large);
  const Pair labels = spaced_medians(
      spaced, [&] { return smaller.query(); }, [&] { return larger.query(); });
  table.add(Row{"label query, " + names + " labels",
                "world_reader_latest_entity_labels_for at ten times the labels",
                "the same at the smaller count", Unit::Milliseconds, labels.library * 1e3,
                labels.baseline * 1e3, Target::max_ratio(10.0), ""});
}

}  // namespace tamsil::bench
