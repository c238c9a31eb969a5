// The service of the view handle: the view of one user's recorded world at a
// chosen moment. One constructor, the destructor, and nine methods in service
// order.
#include "describe/function_rows.hpp"
#include "describe/function_texts.hpp"
#include "describe/services.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {

namespace {

constexpr FunctionRow kViewConstructors[] = {
    TAMSIL_FUNCTION(world_view_for_user, fn_text::kViewForUser, "context", "user"),
};

constexpr FunctionRow kViewDestructor =
    TAMSIL_FUNCTION(world_view_destroy, fn_text::kDestroy, "context");

constexpr FunctionRow kViewMethods[] = {
    TAMSIL_FUNCTION(world_view_scrub_to, fn_text::kViewScrubTo, "context", "reader", "time"),
    TAMSIL_FUNCTION(world_view_collider_poses, fn_text::kViewColliderPoses, "context"),
    TAMSIL_FUNCTION(world_view_entity_labels, fn_text::kViewEntityLabels, "context"),
    TAMSIL_FUNCTION(world_view_gaze_binocular, fn_text::kViewGazeBinocular, "context", "system"),
    TAMSIL_FUNCTION(world_view_gaze_pupil_size, fn_text::kViewGazePupilSize, "context"),
    TAMSIL_FUNCTION(world_view_gaze_convergence_distance, fn_text::kViewGazeConvergenceDistance,
                    "context"),
    TAMSIL_FUNCTION(world_view_gaze_entrance_pupil, fn_text::kViewGazeEntrancePupil, "context"),
    TAMSIL_FUNCTION(world_view_frame_number, fn_text::kViewFrameNumber, "context"),
    TAMSIL_FUNCTION(world_view_looked_at, fn_text::kViewLookedAt, "context", "with_eye"),
};

}  // namespace

ServiceDescription world_view_service() {
  return build_service(kViewConstructors, kViewDestructor, kViewMethods);
}

}  // namespace tamsil::describe
