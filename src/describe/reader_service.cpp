// The service of the reader handle: its constructor, its destructor, and its
// 38 methods in service order (reading, the listings, the series and sample
// queries, media, generic tracks, the recording information and the track
// times).
#include "describe/function_rows.hpp"
#include "describe/function_texts.hpp"
#include "describe/services.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {

namespace {

// An array even for one constructor, because build_service takes the constructors as a span. The
// compiler checks that there are as many names as parameters, two here, but not which name goes
// where: names are paired with parameters by position, so swapping "context" and "connector" would
// still compile and give a wrong description.
constexpr FunctionRow kReaderConstructors[] = {
    TAMSIL_FUNCTION(world_reader_from_connector, fn_text::kReaderFromConnector, "context",
                    "connector"),
};

// A single row, since build_service takes exactly one destructor. The row only refers to its name
// and documentation lines, which must outlive it; string literals and constants at namespace scope
// do. build_function copies them into strings, so the finished description no longer depends on
// the row.
constexpr FunctionRow kReaderDestructor =
    TAMSIL_FUNCTION(world_reader_destroy, fn_text::kDestroy, "context");

// A query of the latest values of one user within a time range, or of one
// video track of a user at one moment.
#define TAMSIL_LATEST(fn, doc) TAMSIL_FUNCTION(fn, doc, "context", "meta")
// The function's name passes through two macros before TAMSIL_FUNCTION turns it into a string. An
// argument is macro-expanded on the way, so the string equals the symbol only as long as the
// symbol is not itself a macro. TAMSIL_VIDEO(world_reader_video_frames, doc) gives the name
// "world_reader_video_frames" and three parameter names. The init packet query is written out
// below because its second parameter is named user_id, not meta.
#define TAMSIL_VIDEO(fn, doc) TAMSIL_FUNCTION(fn, doc, "context", "meta", "track")

// build_functions keeps this order, so a new method must be inserted at its place in the service
// order, not simply appended. No count has to be kept up to date, as the span takes its length
// from the array. The longest rows have six names, for example world_reader_generic_descriptor:
// its parameter_count is 6 and the last two of the eight slots stay empty. A function with more
// than eight parameters would fail to compile until kMaxParameters is raised. Each row names the
// declared function, so removing or renaming one in the header stops the build here.
constexpr FunctionRow kReaderMethods[] = {
    TAMSIL_FUNCTION(world_reader_read_incremental, fn_text::kReaderReadIncremental, "context"),
    TAMSIL_FUNCTION(world_reader_set_error_callback, fn_text::kReaderSetErrorCallback, "context",
                    "error_callback", "error_ctx"),
    TAMSIL_FUNCTION(world_reader_tracked_data, fn_text::kReaderTrackedData, "context", "user"),
    TAMSIL_FUNCTION(world_reader_tracked_well_knowns, fn_text::kReaderTrackedWellKnowns, "context",
                    "user"),
    TAMSIL_FUNCTION(world_reader_tracked_well_knowns_info, fn_text::kReaderTrackedWellKnownsInfo,
                    "context", "handle", "user"),
    TAMSIL_FUNCTION(world_reader_list_users, fn_text::kReaderListUsers, "context"),
    TAMSIL_LATEST(world_reader_latest_meshes_for, fn_text::kReaderLatestMeshesFor),
    TAMSIL_LATEST(world_reader_latest_entity_labels_for, fn_text::kReaderLatestEntityLabelsFor),
    TAMSIL_LATEST(world_reader_latest_instance_lifetime_for,
                  fn_text::kReaderLatestInstanceLifetimeFor),
    TAMSIL_LATEST(world_reader_latest_object_poses_for, fn_text::kReaderLatestObjectPosesFor),
    TAMSIL_LATEST(world_reader_latest_object_meshes_for, fn_text::kReaderLatestObjectMeshesFor),
    TAMSIL_LATEST(world_reader_latest_frame_numbers_for, fn_text::kReaderLatestFrameNumbersFor),
    TAMSIL_LATEST(world_reader_latest_headset_camera_for, fn_text::kReaderLatestHeadsetCameraFor),
    TAMSIL_LATEST(world_reader_latest_headset_projections_for,
                  fn_text::kReaderLatestHeadsetProjectionsFor),
    TAMSIL_LATEST(world_reader_latest_headset_views_for, fn_text::kReaderLatestHeadsetViewsFor),
    TAMSIL_LATEST(world_reader_latest_gaze_combined_for, fn_text::kReaderLatestGazeCombinedFor),
    TAMSIL_LATEST(world_reader_latest_gaze_binocular_for, fn_text::kReaderLatestGazeBinocularFor),
    TAMSIL_LATEST(world_reader_latest_gaze_device_time_for,
                  fn_text::kReaderLatestGazeDeviceTimeFor),
    TAMSIL_LATEST(world_reader_latest_gaze_convergence_distance_for,
                  fn_text::kReaderLatestGazeConvergenceDistanceFor),
    TAMSIL_LATEST(world_reader_latest_gaze_position_guide_for,
                  fn_text::kReaderLatestGazePositionGuideFor),
    TAMSIL_LATEST(world_reader_latest_gaze_pupil_size_abs_for,
                  fn_text::kReaderLatestGazePupilSizeAbsFor),
    TAMSIL_LATEST(world_reader_latest_gaze_blink_state_for,
                  fn_text::kReaderLatestGazeBlinkStateFor),
    TAMSIL_LATEST(world_reader_latest_gaze_entrance_pupil_for,
                  fn_text::kReaderLatestGazeEntrancePupilFor),
    TAMSIL_LATEST(world_reader_latest_collider_geometries_for,
                  fn_text::kReaderLatestColliderGeometriesFor),
    TAMSIL_LATEST(world_reader_latest_collider_poses_for, fn_text::kReaderLatestColliderPosesFor),
    TAMSIL_LATEST(world_reader_latest_gizmos_3d_for, fn_text::kReaderLatestGizmos3dFor),
    TAMSIL_FUNCTION(world_reader_image, fn_text::kReaderImage, "context", "meta", "track"),
    TAMSIL_LATEST(world_reader_latest_controller_button_states_for,
                  fn_text::kReaderLatestControllerButtonStatesFor),
    TAMSIL_LATEST(world_reader_latest_controller_poses_for,
                  fn_text::kReaderLatestControllerPosesFor),
    TAMSIL_VIDEO(world_reader_video_frames_meta, fn_text::kReaderVideoFramesMeta),
    TAMSIL_VIDEO(world_reader_video_frames, fn_text::kReaderVideoFrames),
    TAMSIL_VIDEO(world_reader_video_frame_single_only, fn_text::kReaderVideoFrameSingleOnly),
    TAMSIL_FUNCTION(world_reader_video_frame_init_packet, fn_text::kReaderVideoFrameInitPacket,
                    "context", "user_id", "track"),
    TAMSIL_FUNCTION(world_reader_generic_descriptor, fn_text::kReaderGenericDescriptor, "context",
                    "cls", "prop", "id", "user", "handle"),
    TAMSIL_FUNCTION(world_reader_generic_count, fn_text::kReaderGenericCount, "context", "handle",
                    "first_inclusive", "last_inclusive", "count"),
    TAMSIL_FUNCTION(world_reader_generic_data, fn_text::kReaderGenericData, "context", "handle",
                    "first_inclusive", "last_inclusive", "times", "data"),
    TAMSIL_FUNCTION(world_reader_recording_information, fn_text::kReaderRecordingInformation,
                    "context"),
    TAMSIL_FUNCTION(world_reader_track_times, fn_text::kReaderTrackTimes, "context", "user_id",
                    "times"),
};

#undef TAMSIL_LATEST
#undef TAMSIL_VIDEO

}  // namespace

// Constructors and methods are spans of the same type, so the compiler would not notice if the two
// tables were swapped; the order is constructors, destructor, methods. The tables are constant,
// but each call builds the descriptions anew, and build_service runs validate on the service
// before it is returned.
ServiceDescription world_reader_service() {
  return build_service(kReaderConstructors, kReaderDestructor, kReaderMethods);
}

}  // namespace tamsil::describe
