#include "core/view_core.hpp"

#include <functional>
#include <limits>
#include <new>

#include "core/channel_queries.hpp"
#include "core/geometry.hpp"

namespace tamsil {

template <StoredRecord Rec>
void ViewCore::fill(ResultArena& scratch, const ReaderCore& reader, TimeRange range, uint64_t user,
                    std::vector<Timed<Rec>>& out) {
  const auto result = query_latest_per_track(reader.cache<Rec>(), scratch, range, user);
  for (size_t i = 0; i < result.size(); ++i) {
    out.push_back(Timed<Rec>{result.times[i], result.records[i]});
  }
}

void ViewCore::clear() {
  binocular_.clear();
  pupil_sizes_.clear();
  convergence_distances_.clear();
  entrance_pupils_.clear();
  camera_poses_.clear();
  frame_numbers_.clear();
  labels_.clear();
  const size_t buckets = colliders_->bucket_count();
  collider_memory_.rewind();
  try {
    colliders_ = new_collider_map(buckets);
  } catch (...) {
    // An empty map at the start of the first chunk, which holds it: this
    // cannot fail.
    collider_memory_.rewind();
    colliders_ = new_collider_map(1);
    throw;
  }
  collider_entries_.clear();
}

ViewCore::ColliderMap* ViewCore::new_collider_map(size_t buckets) {
  void* at = collider_memory_.allocate(sizeof(ColliderMap), alignof(ColliderMap));
  collider_buckets_ = nullptr;
  // A map made with a bucket count asks for at least two buckets; one made
  // without asks for none until its first insertion.
  if (buckets <= 1) return new (at) ColliderMap(&collider_memory_);
  ColliderMap* map =
      new (at) ColliderMap(buckets, UserIdHash{}, std::equal_to<uint64_t>{}, &collider_memory_);
  if (collider_memory_.latest() != at) {
    collider_buckets_ = static_cast<const void* const*>(collider_memory_.latest());
    collider_bucket_count_ = map->bucket_count();
  }
  return map;
}

void ViewCore::scrub_to(ResultArena& scratch, ReaderCore& reader, int64_t time,
                        const ErrorReport& report) {
  clear();
  const TimeRange range{std::numeric_limits<int64_t>::min(), time};
  fill(scratch, reader, range, user_, binocular_);
  fill(scratch, reader, range, user_, pupil_sizes_);
  fill(scratch, reader, range, user_, convergence_distances_);
  fill(scratch, reader, range, user_, entrance_pupils_);
  fill(scratch, reader, range, user_, camera_poses_);
  fill(scratch, reader, range, user_, frame_numbers_);

  for (const LabelElement& element : reader.latest_entity_labels(scratch, user_, range, report)) {
    labels_.push_back(ViewLabel{element.meta.entity, element.meta.label_len,
                                std::vector<uint8_t>(element.label.begin(), element.label.end())});
  }

  const auto poses = query_latest_per_track(reader.cache<ColliderPose>(), scratch, range, user_);
  const auto shapes = query_latest_per_track(reader.cache<ColliderShape>(), scratch, range, user_);
  // Each collider id names the first shape that carries it: the one a walk
  // over the shapes in order would meet first.
  // With many colliders the table's slots lie beyond the processor's caches:
  // each step asks for the slot of a later id before it probes its own.
  constexpr size_t kAhead = 16;
  const auto shape_id = [&](size_t at) { return shapes.records[at].collider_id; };
  for (size_t i = 0; i < shapes.size(); ++i) {
    if (i + kAhead < shapes.size()) first_shape_.prefetch(shapes.records[i + kAhead].collider_id);
    first_shape_.insert(shapes.records[i].collider_id, i, shape_id);
  }
  // The map's insertion starts with the collider's bucket: each step also
  // asks for the bucket of a later collider, while the map has the buckets
  // it was made with.
  for (size_t i = 0; i < poses.size(); ++i) {
    if (i + kAhead < poses.size()) {
      const uint64_t later = poses.records[i + kAhead].collider_id;
      first_shape_.prefetch(later);
      if (collider_buckets_ != nullptr && colliders_->bucket_count() == collider_bucket_count_) {
        __builtin_prefetch(collider_buckets_ + colliders_->bucket(later));
      }
    }
    const ColliderPose& pose = poses.records[i];
    const std::optional<size_t> shape = first_shape_.find(pose.collider_id, shape_id);
    if (!shape) continue;
    if (!colliders_->try_emplace(pose.collider_id, collider_entries_.size()).second) continue;
    collider_entries_.push_back(
        ColliderEntry{pose.collider_id, pose, shapes.records[*shape].shape});
  }
  first_shape_.clear();
}

std::optional<BinocularGaze> ViewCore::gaze_binocular(uint32_t coordinate_system) const {
  const std::optional<BinocularGaze> gaze = latest(binocular_);
  if (!gaze || coordinate_system == CoordinateSystem_Head) return gaze;
  const std::optional<CameraPose> camera = latest(camera_poses_);
  if (!camera) return std::nullopt;
  const Matrix4f32& m = camera->camera_to_world_matrix;
  return BinocularGaze{transform_ray(m, gaze->left), transform_ray(m, gaze->right)};
}

ArenaVector<ColliderPose> ViewCore::collider_poses(ResultArena& arena) const {
  ArenaVector<ColliderPose> out(arena, colliders_->size());
  for (const auto& [id, at] : *colliders_) out.push_back(collider_entries_[at].pose);
  return out;
}

ArenaVector<uint64_t> ViewCore::looked_at(ResultArena& arena, uint32_t with) const {
  ArenaVector<uint64_t> out(arena, colliders_->size());
  const std::optional<BinocularGaze> gaze = gaze_binocular(CoordinateSystem_World);
  if (!gaze) return out;
  for (const auto& [id, at] : *colliders_) {
    const ColliderEntry& entry = collider_entries_[at];
    if (!is_hit_testable(entry.shape.shape_type)) continue;
    const std::optional<Matrix4f32> inverse =
        invert_transform(entry.pose.frame_transform.local_to_world_matrix);
    if (!inverse) continue;
    const bool left = ray_shape_hit(entry.shape, transform_ray(*inverse, gaze->left)).hit;
    const bool right = ray_shape_hit(entry.shape, transform_ray(*inverse, gaze->right)).hit;
    bool looked = false;
    switch (with) {
      case LookedAtWith_LeftEye:
        looked = left;
        break;
      case LookedAtWith_RightEye:
        looked = right;
        break;
      case LookedAtWith_EitherEye:
        looked = left || right;
        break;
      default:  // BothEyes, and any value above it
        looked = left && right;
        break;
    }
    if (looked) out.push_back(id);
  }
  return out;
}

}  // namespace tamsil
