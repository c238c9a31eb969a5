/*
 * Checks ray hits on boxes and spheres, and the change of space that comes before them. Small
 * builders make the shapes and rays, and a table runs them through ray_shape_hit. The transform
 * test follows the whole path: invert a local-to-world matrix, carry the ray into local space,
 * then test the shape there.
 */
#include "core/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/fault.hpp"
#include "common/math.hpp"

namespace tamsil {
namespace {

// The extent is the full edge length, not half: centre 0 with extent 2 spans -1 to 1.
Shape box(Point3f32 centre, Point3f32 extent) {
  Shape s{};
  s.shape_type = ShapeType_AABB;
  s.points[0] = centre;
  s.points[1] = extent;
  return s;
}

// The radius is second.x; y and z are stored too, so that a case can show they have no effect.
Shape sphere(Point3f32 centre, Point3f32 second) {
  Shape s{};
  s.shape_type = ShapeType_Sphere;
  s.points[0] = centre;
  s.points[1] = second;
  return s;
}

Rayf32 ray(Point3f32 o, Vector3f32 d) { return Rayf32{o, d}; }

TEST(GeometryTest, ShapeHitTable) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Shape shape;
    Rayf32 ray;
    bool hit;
    float distance;  // checked when hit
  };
  const Shape unit_box = box({0, 0, 0}, {2, 2, 2});
  // Distance counts multiples of the direction vector: from z = -5 with direction z = 2, the near
  // face at -1 is reached at 2. From inside a box the entry face lies behind the origin, hence -1,
  // whereas a start inside a sphere is a miss.
  const Case cases[] = {
      {"box straight ahead", unit_box, ray({0, 0, -5}, {0, 0, 1}), true, 4.0f},
      {"box beside the ray", unit_box, ray({5, 0, -5}, {0, 0, 1}), false, 0},
      {"inside the box (negative distance)", unit_box, ray({0, 0, 0}, {0, 0, 1}), true, -1.0f},
      {"box behind the origin", unit_box, ray({0, 0, 5}, {0, 0, 1}), false, 0},
      {"parallel to a face, outside the slab", unit_box, ray({0, 3, -5}, {0, 0, 1}), false, 0},
      {"parallel to a face, inside the slab", unit_box, ray({0.5f, 0.5f, -5}, {0, 0, 1}), true,
       4.0f},
      {"unnormalised direction", unit_box, ray({0, 0, -5}, {0, 0, 2}), true, 2.0f},
      {"sphere of radius points[1].x", sphere({0, 0, 0}, {1, 1, 1}), ray({0, 0, -5}, {0, 0, 1}),
       true, 4.0f},
      {"sphere ignores points[1].y and z", sphere({0, 0, 0}, {1, 7, 7}), ray({0, 0, -5}, {0, 0, 1}),
       true, 4.0f},
      {"inside the sphere misses", sphere({0, 0, 0}, {1, 1, 1}), ray({0, 0, 0}, {0, 0, 1}), false,
       0},
      {"sphere behind the origin", sphere({0, 0, 0}, {1, 1, 1}), ray({0, 0, 5}, {0, 0, 1}), false,
       0},
      {"tangent to the sphere", sphere({0, 0, 0}, {1, 1, 1}), ray({1, 0, -5}, {0, 0, 1}), true,
       5.0f},
      {"infinite extent box", box({0, 0, 0}, {inf, 2, 2}), ray({0, 0, -5}, {0, 0, 1}), true, 4.0f},
  };
  for (const Case& c : cases) {
    const RayHit hit = ray_shape_hit(c.shape, c.ray);
    EXPECT_EQ(hit.hit, c.hit) << c.what;
    if (c.hit && hit.hit) {
      EXPECT_FLOAT_EQ(hit.distance, c.distance) << c.what;
    }
  }
}

TEST(GeometryTest, OnlyBoxesAndSpheresAreTestable) {
  for (uint32_t type : {1u, 2u, 3u, 4u, 7u}) {
    EXPECT_FALSE(is_hit_testable(type)) << type;
    Shape s{};
    s.shape_type = static_cast<ShapeType>(type);
    // An untestable type throws instead of counting as a miss, so callers need is_hit_testable
    // first.
    EXPECT_THROW((void)ray_shape_hit(s, ray({0, 0, 0}, {0, 0, 1})), InternalFault) << type;
  }
  EXPECT_TRUE(is_hit_testable(ShapeType_AABB));
  EXPECT_TRUE(is_hit_testable(ShapeType_Sphere));
}

TEST(GeometryTest, InverseTransformCarriesRaysIntoLocalSpace) {
  // A box at (10, 0, 0) in world space: move the ray into the collider's space.
  const Matrix4f32 to_world = math::from_translation(10, 0, 0);
  // The inverse takes 10 off x, so the origin (10, 0, -5) becomes (0, 0, -5).
  const auto inverse = invert_transform(to_world);
  ASSERT_TRUE(inverse.has_value());
  const Rayf32 local = transform_ray(*inverse, ray({10, 0, -5}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(local.origin.x, 0.0f);
  EXPECT_FLOAT_EQ(local.origin.z, -5.0f);
  EXPECT_FLOAT_EQ(local.direction.x, 0.0f);  // directions take no translation
  EXPECT_FLOAT_EQ(local.direction.z, 1.0f);
  EXPECT_TRUE(ray_shape_hit(box({0, 0, 0}, {2, 2, 2}), local).hit);
}

TEST(GeometryTest, SingularTransformsHaveNoInverse) {
  Matrix4f32 flat = math::identity();
  flat.m[5] = 0.0f;  // scaled by zero along y
  // The zero scale makes the determinant 0, which gives an empty optional. The NaN matrix below
  // does yield a value, so having one does not prove its elements finite.
  EXPECT_FALSE(invert_transform(flat).has_value());
  Matrix4f32 nan = math::identity();
  nan.m[0] = std::numeric_limits<float>::quiet_NaN();
  const auto inverse = invert_transform(nan);  // a NaN determinant is not zero
  ASSERT_TRUE(inverse.has_value());
  EXPECT_TRUE(std::isnan(inverse->m[0]));
}

}  // namespace
}  // namespace tamsil
