// Ray hit tests against the recorded shapes, and the transforms that carry a
// gaze ray into a collider's local space.
//
// Shapes are read as the recorder stores them: an AABB has its centre in
// points[0] and its full extent along x, y and z in points[1]; a sphere has
// its centre in points[0] and its radius in points[1].x (y and z are not
// read). Distances are in units of the ray direction's length, which need not
// be 1. All arithmetic is single precision, step by step.
#pragma once

#include <optional>

#include "tamsil.h"

namespace tamsil {

struct RayHit {
  bool hit = false;
  float distance = 0.0f;
};

// Whether ray_shape_hit can test this shape type (AABB and Sphere).
bool is_hit_testable(uint32_t shape_type);

// The slab test for an AABB, the sphere test for a sphere. Any other shape
// type is an internal fault ("not implemented"); check is_hit_testable first.
RayHit ray_shape_hit(const Shape& shape, const Rayf32& ray);

// The nearer intersection only: a ray whose origin lies inside the sphere, or
// a sphere behind the origin, misses.
RayHit ray_sphere_hit(const Point3f32& centre, float radius, const Rayf32& ray);

// The inverse of a collider's local-to-world transform by the adjugate, or
// nothing when its determinant is +0 or -0. A NaN determinant gives NaNs.
std::optional<Matrix4f32> invert_transform(const Matrix4f32& m);

// The ray carried by the first three rows of `n`: the origin with w = 1, the
// direction with w = 0; no division by w, no normalisation.
Rayf32 transform_ray(const Matrix4f32& n, const Rayf32& ray);

}  // namespace tamsil
