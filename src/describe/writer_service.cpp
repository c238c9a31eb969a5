// The service of the recorder handle: its two constructors, its destructor,
// and its 27 methods (control, one storing function per record kind, generic
// tracks) in service order.
#include "describe/function_rows.hpp"
#include "describe/function_texts.hpp"
#include "describe/services.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {

namespace {

// The strings name the parameters by position, so their order has to follow the C declaration.
// Both constructors start with "context" and differ in the second name.
constexpr FunctionRow kWriterConstructors[] = {
    TAMSIL_FUNCTION(world_writer_from_uri, fn_text::kWriterFromUri, "context", "uri"),
    TAMSIL_FUNCTION(world_writer_from_callback, fn_text::kWriterFromCallback, "context",
                    "callback"),
};

// This is a single row and not an array, because build_service takes the destructor as an argument
// of its own. Its text is the one the view handle's destructor uses, so rewording it changes both
// services.
constexpr FunctionRow kWriterDestructor =
    TAMSIL_FUNCTION(world_writer_destroy, fn_text::kDestroy, "context");

// One record through a read pointer, a series as a slice, or a payload of its
// own shape.
#define TAMSIL_STORE_ONE(fn, doc) TAMSIL_FUNCTION(fn, doc, "context", "user", "data")
// For world_writer_object_poses this expands to a TAMSIL_FUNCTION row with the names "context",
// "user" and "slice". Both shorthands serve only the table below and are undefined after it, so
// later code cannot pick them up.
#define TAMSIL_STORE_SERIES(fn, doc) TAMSIL_FUNCTION(fn, doc, "context", "user", "slice")

// The 27 rows are 11 single records, 8 series and 8 written out in full. A method is written out
// when its parameter names fit neither shorthand: world_writer_mesh_data has five, and
// world_writer_video_frame says "user_id" where the others say "user". Row order is the service
// order, so a row inserted in the middle shifts every later method.
constexpr FunctionRow kWriterMethods[] = {
    TAMSIL_FUNCTION(world_writer_handle_io, fn_text::kWriterHandleIo, "context"),
    TAMSIL_FUNCTION(world_writer_flush, fn_text::kWriterFlush, "context"),
    TAMSIL_STORE_ONE(world_writer_frame_number, fn_text::kWriterFrameNumber),
    TAMSIL_STORE_ONE(world_writer_headset_camera, fn_text::kWriterHeadsetCamera),
    TAMSIL_STORE_ONE(world_writer_headset_views, fn_text::kWriterHeadsetViews),
    TAMSIL_STORE_ONE(world_writer_headset_projections, fn_text::kWriterHeadsetProjections),
    TAMSIL_STORE_ONE(world_writer_gaze_combined, fn_text::kWriterGazeCombined),
    TAMSIL_STORE_ONE(world_writer_gaze_binocular, fn_text::kWriterGazeBinocular),
    TAMSIL_STORE_ONE(world_writer_gaze_eye_tracker_device_time,
                     fn_text::kWriterGazeEyeTrackerDeviceTime),
    TAMSIL_STORE_ONE(world_writer_gaze_convergence_distance,
                     fn_text::kWriterGazeConvergenceDistance),
    TAMSIL_STORE_ONE(world_writer_gaze_position_guide, fn_text::kWriterGazePositionGuide),
    TAMSIL_STORE_ONE(world_writer_gaze_pupil_size_absolute, fn_text::kWriterGazePupilSizeAbsolute),
    TAMSIL_STORE_ONE(world_writer_gaze_entrance_pupil, fn_text::kWriterGazeEntrancePupil),
    TAMSIL_STORE_SERIES(world_writer_instance_lifetime, fn_text::kWriterInstanceLifetime),
    TAMSIL_STORE_SERIES(world_writer_object_poses, fn_text::kWriterObjectPoses),
    TAMSIL_STORE_SERIES(world_writer_object_meshes, fn_text::kWriterObjectMeshes),
    TAMSIL_FUNCTION(world_writer_mesh_data, fn_text::kWriterMeshData, "context", "user", "mesh",
                    "vertices", "indices"),
    TAMSIL_FUNCTION(world_writer_entity_label, fn_text::kWriterEntityLabel, "context", "user",
                    "entity", "label"),
    TAMSIL_STORE_SERIES(world_writer_collider_geometries, fn_text::kWriterColliderGeometries),
    TAMSIL_STORE_SERIES(world_writer_collider_poses, fn_text::kWriterColliderPoses),
    TAMSIL_STORE_SERIES(world_writer_gizmos_3d, fn_text::kWriterGizmos3d),
    TAMSIL_FUNCTION(world_writer_image, fn_text::kWriterImage, "context", "user", "image", "data"),
    TAMSIL_STORE_SERIES(world_writer_controller_button_state,
                        fn_text::kWriterControllerButtonState),
    TAMSIL_STORE_SERIES(world_writer_controller_poses, fn_text::kWriterControllerPoses),
    TAMSIL_FUNCTION(world_writer_video_frame, fn_text::kWriterVideoFrame, "context", "user_id",
                    "frame_data", "data"),
    TAMSIL_FUNCTION(world_writer_generic_descriptor, fn_text::kWriterGenericDescriptor, "context",
                    "request", "handle"),
    TAMSIL_FUNCTION(world_writer_generic_data, fn_text::kWriterGenericData, "context", "handle",
                    "times", "data"),
};

#undef TAMSIL_STORE_ONE
#undef TAMSIL_STORE_SERIES

}  // namespace

ServiceDescription world_writer_service() {
  // The constructors come first, then the destructor, then the methods. The two arrays hold the
  // same row type, so mind their order: exchanging them would mix up the roles.
  return build_service(kWriterConstructors, kWriterDestructor, kWriterMethods);
}

}  // namespace tamsil::describe
