/*
 * Intersects rays with boxes and spheres by solving for t in origin + t * direction, and maps rays
 * through matrices. A hit's distance is that t, and a miss may carry a leftover or NaN distance,
 * so hit must be read first.
 */
#include "core/geometry.hpp"

#include <cmath>

#include "common/fault.hpp"
#include "common/fused_multiply_add.hpp"
#include "common/math.hpp"

namespace tamsil {

namespace {

// The slab of one axis: the ray parameters where it enters and leaves.
void slab(float centre, float extent, float origin, float direction, float& near, float& far) {
  // With centre 0, extent 2, origin -3 and direction 1, lo and hi are -1 and 1, giving t from 2 to
  // 4. A zero direction makes inv infinite, so an origin strictly between the faces gives
  // -infinity to +infinity and leaves the other axes to decide.
  const float lo = centre - extent * 0.5f;
  const float hi = extent * 0.5f + centre;
  const float inv = 1.0f / direction;
  const float t1 = (lo - origin) * inv;
  const float t2 = (hi - origin) * inv;
  // fmin/fmax ignore one NaN operand, as the test requires.
  near = std::fmin(t1, t2);
  far = std::fmax(t1, t2);
}

RayHit ray_box_hit(const Point3f32& centre, const Point3f32& extent, const Rayf32& ray) {
  float nx, fx, ny, fy, nz, fz;
  slab(centre.x, extent.x, ray.origin.x, ray.direction.x, nx, fx);
  slab(centre.y, extent.y, ray.origin.y, ray.direction.y, ny, fy);
  slab(centre.z, extent.z, ray.origin.z, ray.direction.z, nz, fz);
  const float tmin = std::fmax(std::fmax(nx, ny), nz);
  const float tmax = std::fmin(std::fmin(fx, fy), fz);
  // The ray must enter all three slabs before it leaves any. An origin inside the box still hits,
  // with a negative distance.
  const bool hit = !std::isnan(tmin) && !(tmax < 0.0f) && !(tmin > tmax);
  return RayHit{hit, tmin};
}

}  // namespace

bool is_hit_testable(uint32_t shape_type) {
  return shape_type == ShapeType_AABB || shape_type == ShapeType_Sphere;
}

RayHit ray_shape_hit(const Shape& shape, const Rayf32& ray) {
  switch (static_cast<uint32_t>(shape.shape_type)) {
    case ShapeType_AABB:
      return ray_box_hit(shape.points[0], shape.points[1], ray);
    case ShapeType_Sphere:
      return ray_sphere_hit(shape.points[0], shape.points[1].x, ray);
    default:
      internal_fault("not implemented");
  }
}

RayHit ray_sphere_hit(const Point3f32& p, float r, const Rayf32& ray) {
  const Vector3f32& d = ray.direction;
  const float wx = ray.origin.x - p.x;
  const float wy = ray.origin.y - p.y;
  const float wz = ray.origin.z - p.z;
  const float a = math::fused_multiply_add(d.z, d.z, math::fused_multiply_add(d.y, d.y, d.x * d.x));
  const float b =
      2.0f * math::fused_multiply_add(wz, d.z, math::fused_multiply_add(wy, d.y, d.x * wx));
  const float k =
      math::fused_multiply_add(wz, wz, math::fused_multiply_add(wy, wy, wx * wx)) - r * r;
  // A unit sphere at 0 with a ray from z = -3 along +z gives a = 1, b = -6, k = 8 and disc = 4, so
  // t = (6 - 2) / 2 = 2.
  const float disc = b * b - (4.0f * a) * k;
  // Written as a negation so that a NaN discriminant misses too.
  if (!(disc >= 0.0f)) return RayHit{false, 0.0f};
  const float t = (-b - std::sqrt(disc)) / (2.0f * a);
  return RayHit{t > 0.0f, t};
}

std::optional<Matrix4f32> invert_transform(const Matrix4f32& m) {
  // Only an exact zero is refused; a tiny nonzero determinant is still inverted.
  if (math::determinant(m) == 0.0f) return std::nullopt;
  return math::invert(m);
}

// The matrix is column-major, with the translation in m[12] to m[14]. As the direction keeps its
// scaled length, a t found in the new space marks the same point on the original ray.
Rayf32 transform_ray(const Matrix4f32& n, const Rayf32& ray) {
  const float* m = n.m;
  const Point3f32& o = ray.origin;
  const Vector3f32& d = ray.direction;
  Rayf32 out;
  out.origin.x = ((m[0] * o.x + m[4] * o.y) + m[8] * o.z) + m[12];
  out.origin.y = ((m[1] * o.x + m[5] * o.y) + m[9] * o.z) + m[13];
  out.origin.z = ((m[2] * o.x + m[6] * o.y) + m[10] * o.z) + m[14];
  out.direction.x = (m[0] * d.x + m[4] * d.y) + m[8] * d.z;
  out.direction.y = (m[1] * d.x + m[5] * d.y) + m[9] * d.z;
  out.direction.z = (m[2] * d.x + m[6] * d.y) + m[10] * d.z;
  return out;
}

}  // namespace tamsil
