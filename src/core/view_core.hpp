// ViewCore: the core of a WorldView, the recorded world of one user as it
// stood at a chosen moment.
//
// scrub_to(t) replaces the whole content from a reader's caches: for each
// shown channel (binocular gaze, pupil size, convergence distance, entrance
// pupil, camera pose, frame number) the latest record of each of the user's
// tracks stamped at or before t, every sample before t included (negative
// time stamps too); the user's entity labels up to t with copies of their
// bytes; and the colliders that have both a pose and a shape up to t, each
// pose joined with the first shape of its collider id (the first pose of an
// id wins; a pose without a shape is left out), through one probe of a flat
// table of each id's first shape and one lookup in the view's collider map
// per pose. A label whose bytes cannot be read is left out and its error
// passed to `report`. The view keeps copies of all it shows and no link to
// the reader, and remembers neither t nor the reader; the scratch arena holds
// nothing of the view afterwards.
//
// The single-value getters answer with the record of greatest time among the
// channel's entries (the first of equal ones), or nothing. gaze_binocular in
// Head coordinates is the recorded gaze; in any other system (World among
// them) each ray is carried by the camera pose's camera-to-world matrix
// (origin with the translation, direction without; no division by w, no
// normalisation), and without a camera pose there is no gaze.
//
// looked_at(with) tests the world gaze of both eyes against every collider:
// each ray is carried into the collider's local space by the inverse of its
// local-to-world transform and tested against its shape (geometry.hpp).
// LeftEye and RightEye take one eye's hit, EitherEye either, BothEyes (and
// any value above 3) both. A collider whose transform cannot be inverted
// (determinant +0 or -0) or whose shape is neither an AABB nor a sphere is
// skipped; the others are still tested. Without a world gaze the result is
// empty. Collider results come in no defined order.
//
// A view serves one thread at a time.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/first_index.hpp"
#include "common/rewind_resource.hpp"
#include "core/reader_core.hpp"
#include "core/result_arena.hpp"
#include "stream/entity_user.hpp"
#include "tamsil.h"

namespace tamsil {

struct ViewLabel {
  uint64_t entity = 0;
  uint32_t label_len = 0;
  std::vector<uint8_t> label;  // exactly label_len bytes
};

struct ColliderEntry {
  uint64_t collider_id = 0;
  ColliderPose pose;
  Shape shape;
};

class ViewCore {
 public:
  explicit ViewCore(uint64_t user) : user_(user) {}
  // The collider map points at the view's own memory.
  ViewCore(const ViewCore&) = delete;
  ViewCore& operator=(const ViewCore&) = delete;

  void scrub_to(ResultArena& scratch, ReaderCore& reader, int64_t time, const ErrorReport& report);

  std::optional<BinocularGaze> gaze_binocular(uint32_t coordinate_system) const;
  std::optional<PupilSizeAbsolute> pupil_size() const { return latest(pupil_sizes_); }
  std::optional<ConvergenceDistance> convergence_distance() const {
    return latest(convergence_distances_);
  }
  std::optional<EntrancePupilData> entrance_pupil() const { return latest(entrance_pupils_); }
  std::optional<uint32_t> frame_number() const { return latest(frame_numbers_); }
  std::span<const ViewLabel> entity_labels() const { return labels_; }
  ArenaVector<ColliderPose> collider_poses(ResultArena& arena) const;
  ArenaVector<uint64_t> looked_at(ResultArena& arena, uint32_t with) const;

  uint64_t user() const { return user_; }

 private:
  static constexpr size_t kColliderMemoryChunk = size_t{64} << 10;

  template <class Rec>
  struct Timed {
    int64_t time;
    Rec record;
  };

  template <class Rec>
  static std::optional<Rec> latest(const std::vector<Timed<Rec>>& entries) {
    const Timed<Rec>* best = nullptr;
    for (const Timed<Rec>& entry : entries) {
      if (best == nullptr || entry.time > best->time) best = &entry;
    }
    if (best == nullptr) return std::nullopt;
    return best->record;
  }

  template <StoredRecord Rec>
  static void fill(ResultArena& scratch, const ReaderCore& reader, TimeRange range, uint64_t user,
                   std::vector<Timed<Rec>>& out);

  void clear();

  std::vector<Timed<BinocularGaze>> binocular_;
  std::vector<Timed<PupilSizeAbsolute>> pupil_sizes_;
  std::vector<Timed<ConvergenceDistance>> convergence_distances_;
  std::vector<Timed<EntrancePupilData>> entrance_pupils_;
  std::vector<Timed<CameraPose>> camera_poses_;
  std::vector<Timed<uint32_t>> frame_numbers_;
  std::vector<ViewLabel> labels_;
  using ColliderMap = std::pmr::unordered_map<uint64_t, size_t, UserIdHash>;
  // A map of as many buckets as `buckets` (one: a map as it is made), made
  // in collider_memory_.
  ColliderMap* new_collider_map(size_t buckets);

  // Collider id -> position of its entry in collider_entries_; the map's
  // order is the order of the collider results. The map and all it holds
  // (itself, its buckets, its nodes) lie in collider_memory_: a scrub
  // rewinds it and makes the map anew with the bucket count it had, which
  // fills it as clearing it would, in the same order, without a walk over
  // the old nodes to free them one by one, and with the new nodes laid out
  // in sequence. The map is never destroyed: it owns nothing outside that
  // memory (declared first: it outlives the map).
  RewindResource collider_memory_{kColliderMemoryChunk};
  // The bucket array of a map made with a bucket count: the allocation its
  // constructor made (the map asks for its buckets there and for nothing
  // else), while the map still has that many buckets; null otherwise. Only
  // used to fetch a later collider's bucket ahead of its insertion, so a
  // wrong address would cost time, never a result.
  const void* const* collider_buckets_ = nullptr;
  size_t collider_bucket_count_ = 0;
  ColliderMap* colliders_ = new_collider_map(1);
  std::vector<ColliderEntry> collider_entries_;
  // During a scrub: collider id -> position of its first shape in the shape
  // query's result. Kept between scrubs for its room only.
  FirstIndex<uint64_t, UserIdHash> first_shape_;
  uint64_t user_;
};

}  // namespace tamsil
