// The functions of WorldReader against the interface's tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe/services.hpp"
#include "describe/support/functions.hpp"

namespace tamsil::describe {
namespace {

// A latest-value query: the handle and the selector `meta`, one line of text.
Expected latest(std::string name, std::string result, std::string line) {
  // Only the name, the result and the text differ between these queries, so the parameter list is
  // written once. A query with one more parameter cannot use this helper: world_reader_image also
  // takes `track: u8` and is therefore spelled out with one_line. The strings are taken by value
  // and moved on, so a call with literals builds each of them once.
  return one_line(std::move(name), "context: WorldReader*, meta: UserInTimeRange",
                  std::move(result), std::move(line));
}

// A video query: the handle, one user at one time, the video track.
Expected video(std::string name, std::string result, std::string line) {
  // Differs from `latest` in its selector, which is UserAtTime and not UserInTimeRange, and in the
  // track that follows. The query for the init packet takes a bare `user_id: u64` with no time, so
  // it does not fit this helper and is written out in the table.
  return one_line(std::move(name), "context: WorldReader*, meta: UserAtTime, track: VideoTrack",
                  std::move(result), std::move(line));
}

// Holds the whole expected surface of the reader in one place: the handle, the constructor, the
// destructor and then the methods. The parameters of a function are written as one string of
// "name: type" pairs in the notation of the descriptions, so a renamed parameter, a changed
// pointer level or a lost const shows up as a difference in text. A function that is added to the
// service, or whose signature or text changes, needs the same change in this table, at the place
// where the service lists it.
TEST(ReaderServiceTest, HoldsItsFunctionsInServiceOrder) {
  const ServiceDescription service = world_reader_service();
  // The handle's data is not given separately but taken from the first parameter of the first
  // constructor. For `WorldReader**` the two pointer levels are removed and the opaque type
  // beneath supplies the name, the namespace and the text. The namespace is present but empty,
  // unlike that of the types in `common`.
  EXPECT_EQ(service.handle_name, "WorldReader");
  EXPECT_EQ(service.handle_ns, "");
  // Only the presence of the text is checked here, not its wording.
  EXPECT_FALSE(service.handle_doc.empty());
  // A full row gives the name, the parameters, the result, the number of text lines, the numbers
  // of the empty lines and the wording of selected lines. Lines count from 1, so here the text has
  // three lines, the second is empty and the first is given in full. The third line is counted but
  // its wording is not pinned. The constructor returns Error and hands the reader out through its
  // first parameter, which is why that one has two pointer levels where the methods have one.
  expect_functions(service.constructors,
                   {{"world_reader_from_connector",
                     "context: WorldReader**, connector: WorldConnector*",
                     "Error",
                     3,
                     {2},
                     {{1, " Creates a new reader from a connector."}}}});
  // The expected row comes from a helper that needs only the function's name and the handle's
  // name. The parameters, the result and the text of the destructor are therefore not visible in
  // this table, and a change to them has to be made in the helper.
  expect_function(service.destructor, destructor("world_reader_destroy", "WorldReader"));
  // Most rows have one line of text; the first two have more and use the full form. For
  // read_incremental that means eleven lines, of which 2, 8 and 11 are empty. The space at the
  // start of each text is part of it. Results come in several forms: plain slices, TimesValues
  // series, options, and Error for the generic track functions, which deliver their data through
  // pointer or mutable slice parameters. Only world_reader_recording_information takes a const
  // handle. Where a parameter list spans two literals they are joined as they stand, so the space
  // after the last comma must stay.
  expect_functions(
      service.methods,
      {
          // Reading, the error callback and the listings. The text of
          // read_incremental ends with an empty line.
          {"world_reader_read_incremental",
           "context: WorldReader*",
           "Error",
           11,
           {2, 8, 11},
           {{1, " Reads all newly available data."}}},
          {"world_reader_set_error_callback",
           "context: WorldReader*, error_callback: ErrorCallback, error_ctx: void*",
           "void",
           6,
           {2},
           {{1, " Sets a callback that is invoked on read errors."}}},
          one_line("world_reader_tracked_data", "context: WorldReader*, user: u64",
                   "SliceTrackedData", " Lists all track types known to exist in this recording."),
          one_line("world_reader_tracked_well_knowns", "context: WorldReader*, user: u64",
                   "SliceWellKnownTypedTrack",
                   " List generic handles and their type information."),
          one_line("world_reader_tracked_well_knowns_info",
                   "context: WorldReader*, handle: TrackHandle, user: u64",
                   "SliceTrackedWellKnownInfo", " Returns meta data for track handles."),
          one_line("world_reader_list_users", "context: WorldReader*", "Sliceu64",
                   " Lists all users present in this recording."),
          // The series queries.
          latest("world_reader_latest_meshes_for", "SliceMesh",
                 " Lists the latest available mesh data for a user in a time range."),
          latest("world_reader_latest_entity_labels_for", "SliceEntityLabel",
                 " Lists the latest entity labels for a user in a time range."),
          latest("world_reader_latest_instance_lifetime_for", "TimesValuesInstanceLifetime",
                 " Lists the latest instance lifetime information for a user in a time range."),
          latest("world_reader_latest_object_poses_for", "TimesValuesObjectPose",
                 " Lists the latest object poses for a user in a time range."),
          latest("world_reader_latest_object_meshes_for", "TimesValuesObjectMesh",
                 " Lists the latest object meshes for a user in a time range."),
          latest("world_reader_latest_frame_numbers_for", "TimesValuesu32",
                 " Lists the latest frame number for a user in a time range."),
          latest("world_reader_latest_headset_camera_for", "TimesValuesCameraPose",
                 " Lists the latest headset camera pose for a user in a time range."),
          latest("world_reader_latest_headset_projections_for", "TimesValuesStereoProjections",
                 " Lists the latest headset stereo projections for a user in a time range."),
          latest("world_reader_latest_headset_views_for", "TimesValuesStereoViews",
                 " Lists the latest headset stereo view matrices for a user in a time range."),
          // The gaze samples: options of time-stamped records.
          latest("world_reader_latest_gaze_combined_for", "OptionTimeValueCombinedGaze",
                 " Returns the latest combined gaze for a user in a time range."),
          latest("world_reader_latest_gaze_binocular_for", "OptionTimeValueBinocularGaze",
                 " Returns the latest binocular gaze for a user in a time range."),
          latest("world_reader_latest_gaze_device_time_for",
                 "OptionTimeValueEyeTrackerDeviceTimestamp",
                 " Returns the latest eye tracking device data for a user in a time range."),
          latest("world_reader_latest_gaze_convergence_distance_for",
                 "OptionTimeValueConvergenceDistance",
                 " Returns the latest convergence distance for a user in a time range."),
          latest("world_reader_latest_gaze_position_guide_for", "OptionTimeValuePositionGuide",
                 " Returns the latest position guide information for a user in a time range."),
          latest("world_reader_latest_gaze_pupil_size_abs_for", "OptionTimeValuePupilSizeAbsolute",
                 " Returns the latest pupil size absolute for a user in a time range."),
          latest("world_reader_latest_gaze_blink_state_for", "OptionTimeValueBlinkState",
                 " Returns the latest blink state for a user in a time range."),
          latest("world_reader_latest_gaze_entrance_pupil_for", "OptionTimeValueEntrancePupilData",
                 " Returns the latest entrance pupil for a user in a time range."),
          // The scene series, images and controllers (plain slices).
          latest("world_reader_latest_collider_geometries_for", "TimesValuesColliderShape",
                 " Lists the latest collider shapes for a user in a time range."),
          latest("world_reader_latest_collider_poses_for", "TimesValuesColliderPose",
                 " Lists the latest collider poses for a user in a time range."),
          latest("world_reader_latest_gizmos_3d_for", "TimesValuesGizmo3D",
                 " Lists the latest debug gizmos for a user in a time range."),
          one_line("world_reader_image", "context: WorldReader*, meta: UserInTimeRange, track: u8",
                   "SliceImageData", " Lists the latest image data for a user in a time range."),
          latest("world_reader_latest_controller_button_states_for", "SliceControllerButtonState",
                 " Lists the latest controller button states for a user in a time range."),
          latest("world_reader_latest_controller_poses_for", "SliceControllerPose",
                 " Lists the latest controller poses for a user in a time range."),
          // Video.
          video("world_reader_video_frames_meta", "OptionVideoFrameDescriptor",
                " Returns the latest video frame descriptors for a user in a time range."),
          video("world_reader_video_frames", "SliceVideoFrame",
                " Lists the latest video frames for a user in a time range."),
          video("world_reader_video_frame_single_only", "OptionVideoFrame",
                " Returns the latest video frame for a user in a time range."),
          one_line("world_reader_video_frame_init_packet",
                   "context: WorldReader*, user_id: u64, track: VideoTrack", "OptionVideoFrame",
                   " Returns the latest video init packet for a user in a time range."),
          // Generic tracks, the recording information and the track times.
          one_line("world_reader_generic_descriptor",
                   "context: WorldReader*, cls: AsciiString, prop: AsciiString, id: u64, "
                   "user: u64, handle: TrackHandle*",
                   "Error", " Returns a specific generic descriptor."),
          one_line("world_reader_generic_count",
                   "context: WorldReader*, handle: TrackHandle, first_inclusive: i64, "
                   "last_inclusive: i64, count: u32*",
                   "Error", " Counts how many elements are available for the given descriptor."),
          one_line("world_reader_generic_data",
                   "context: WorldReader*, handle: TrackHandle, first_inclusive: i64, "
                   "last_inclusive: i64, times: SliceMuti64, data: void*",
                   "Error", " Loads data for a generic descriptor."),
          one_line("world_reader_recording_information", "context: const WorldReader*",
                   "RecordingInformation", " Return common recording information."),
          one_line("world_reader_track_times",
                   "context: WorldReader*, user_id: u64, times: TrackedData", "Slicei64",
                   " Lists all times for which data is available given a certain entry."),
      });
}

}  // namespace
}  // namespace tamsil::describe
