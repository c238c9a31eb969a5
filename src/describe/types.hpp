// The type descriptions of the C interface: include this header to describe
// any C type of include/tamsil.h.
//
//   TypeDescription d = type_description<SliceMesh>();          // a Slice pattern
//   TypeDescription p = type_description<const Vector3f32*>();  // a read pointer
//   VariantDescription v = variant_description(ShapeType_AABB);
//
// Each call builds a new description that the caller owns.
#pragma once

#include "describe/common_types.hpp"
#include "describe/gaze_types.hpp"
#include "describe/handle_types.hpp"
#include "describe/media_types.hpp"
#include "describe/result_types.hpp"
#include "describe/rows.hpp"
#include "describe/scene_types.hpp"
#include "describe/track_types.hpp"
#include "describe/type_description.hpp"
