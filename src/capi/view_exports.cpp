// The world-view exports: the recorded world of one user at a moment chosen
// with world_view_scrub_to, which borrows a reader for the call only.
//
// for_user, scrub_to and destroy run in the coded frames of capi/frame.hpp,
// the getters in the query frame. Every view export resets the view's own
// arena first (never the reader's), so a slice a view export returns is
// valid until the next call on the same view; the label strings inside
// world_view_entity_labels point into the view's copies and stay valid until
// the next scrub.
//
// A scrub fills everything it can: a label whose bytes cannot be read is left
// out, and the first such error is returned (logged by the frame) after the
// rest of the view has been filled. A recorded label that is not one
// NUL-terminated string is kept out of world_view_entity_labels and makes the
// scrub return Error the same way. The reader's error callback is not called,
// and a reader whose error callback is running cannot be borrowed (Error).
#include <cstring>
#include <optional>
#include <string>

#include "capi/c_values.hpp"
#include "capi/frame.hpp"
#include "capi/handles.hpp"
#include "tamsil.h"

namespace tamsil::capi {
namespace {

template <class R, class Body>
R view_query(const char* name, WorldView* context, R fallback, Body&& body) noexcept {
  return query_frame(name, context, fallback, [&](WorldView& view) {
    view.arena.reset();
    return body(view);
  });
}

template <class Option, class T>
Option optional_of(const std::optional<T>& value) {
  return value ? some<Option>(*value) : none<Option>();
}

}  // namespace
}  // namespace tamsil::capi

using tamsil::ArenaVector;
using tamsil::Result;
using tamsil::Status;
using tamsil::capi::optional_of;
using tamsil::capi::view_query;

extern "C" {

TAMSIL_API Error world_view_for_user(WorldView** context, uint64_t user) noexcept {
  return tamsil::capi::constructor_frame(__func__, context,
                                         [&]() -> Result<std::unique_ptr<WorldView>> {
                                           return std::make_unique<WorldView>(user);
                                         });
}

TAMSIL_API Error world_view_scrub_to(WorldView* context, WorldReader* reader,
                                     int64_t time) noexcept {
  if (reader == nullptr) return Error_NullPointerPassed;
  return tamsil::capi::method_frame(__func__, context, [&](WorldView& view) -> Status {
    // The reader's own call, interrupted by its error callback, is using it.
    if (reader->in_callback) {
      return tamsil::Error::message(std::string(tamsil::capi::kReaderInCallback));
    }
    view.arena.reset();
    std::optional<tamsil::Error> first;
    view.core.scrub_to(view.arena, reader->core, time, [&](const tamsil::Error& error) {
      if (!first) first = error;
    });
    if (!first) {
      for (const tamsil::ViewLabel& label : view.core.entity_labels()) {
        if (tamsil::capi::is_c_string(label.label)) continue;
        first = tamsil::Error::message(std::string(tamsil::capi::kLabelNotAscii));
        break;
      }
    }
    if (first) return std::move(*first);
    return tamsil::ok_status();
  });
}

TAMSIL_API SliceColliderPose world_view_collider_poses(WorldView* context) noexcept {
  return view_query(__func__, context, SliceColliderPose{}, [](WorldView& view) {
    const ArenaVector<ColliderPose> poses = view.core.collider_poses(view.arena);
    return SliceColliderPose{poses.data(), poses.size()};
  });
}

TAMSIL_API SliceEntityLabel world_view_entity_labels(WorldView* context) noexcept {
  return view_query(__func__, context, SliceEntityLabel{}, [](WorldView& view) {
    const std::span<const tamsil::ViewLabel> labels = view.core.entity_labels();
    ArenaVector<EntityLabel> out(view.arena, labels.size());
    for (const tamsil::ViewLabel& label : labels) {
      if (!tamsil::capi::is_c_string(label.label)) continue;
      out.push_back(EntityLabel{EntityLabelID{label.entity, label.label_len},
                                reinterpret_cast<const char*>(label.label.data())});
    }
    return SliceEntityLabel{out.data(), out.size()};
  });
}

TAMSIL_API OptionBinocularGaze world_view_gaze_binocular(WorldView* context,
                                                         CoordinateSystem system) noexcept {
  return view_query(__func__, context, OptionBinocularGaze{}, [&](WorldView& view) {
    return optional_of<OptionBinocularGaze>(
        view.core.gaze_binocular(static_cast<uint32_t>(system)));
  });
}

TAMSIL_API OptionPupilSizeAbsolute world_view_gaze_pupil_size(WorldView* context) noexcept {
  return view_query(__func__, context, OptionPupilSizeAbsolute{}, [](WorldView& view) {
    return optional_of<OptionPupilSizeAbsolute>(view.core.pupil_size());
  });
}

TAMSIL_API OptionConvergenceDistance world_view_gaze_convergence_distance(
    WorldView* context) noexcept {
  return view_query(__func__, context, OptionConvergenceDistance{}, [](WorldView& view) {
    return optional_of<OptionConvergenceDistance>(view.core.convergence_distance());
  });
}

TAMSIL_API OptionEntrancePupilData world_view_gaze_entrance_pupil(WorldView* context) noexcept {
  return view_query(__func__, context, OptionEntrancePupilData{}, [](WorldView& view) {
    return optional_of<OptionEntrancePupilData>(view.core.entrance_pupil());
  });
}

TAMSIL_API Optionu32 world_view_frame_number(WorldView* context) noexcept {
  return view_query(__func__, context, Optionu32{}, [](WorldView& view) {
    return optional_of<Optionu32>(view.core.frame_number());
  });
}

TAMSIL_API Sliceu64 world_view_looked_at(WorldView* context, LookedAtWith with_eye) noexcept {
  return view_query(__func__, context, Sliceu64{}, [&](WorldView& view) {
    const ArenaVector<uint64_t> ids =
        view.core.looked_at(view.arena, static_cast<uint32_t>(with_eye));
    return Sliceu64{ids.data(), ids.size()};
  });
}

TAMSIL_API Error world_view_destroy(WorldView** context) noexcept {
  return tamsil::capi::destroy_frame(__func__, context);
}

}  // extern "C"
