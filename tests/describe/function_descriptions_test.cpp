// The descriptions of the free functions and of the connector, stacked-files
// and writer services, against the interface's tables written out here; the
// functions of the whole interface together.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "describe/api_description.hpp"
#include "describe/services.hpp"
#include "describe/support/functions.hpp"
#include "describe/support/notation.hpp"

namespace tamsil::describe {
namespace {

// A row gives the name, the parameters and the result in the interface's notation, then the number
// of documentation lines, the positions of the empty ones counted from 1, and the lines compared
// word for word. So `4, {2}, {{1, ...}}` stands for a summary, an empty line and two more lines
// whose wording is not spelled out here; the guard value in frozen_texts_test.cpp covers that
// wording.
TEST(FunctionDescriptionsTest, FreeFunctionsInTheirOrder) {
  // The order matters because functions enter the guard stream one after the other.
  // guard_encoding_test.cpp relies on it too: it skips the first five entries to get the four math
  // functions.
  expect_functions(
      free_function_descriptions(),
      {
          {"init_logging",
           "config: LoggerConfiguration",
           "void",
           4,
           {2},
           {{1, " Initializes logging."}}},
          {"process_log_messages",
           "f: LogCallback",
           "void",
           4,
           {2},
           {{1, " Process all outstanding log messages."}}},
          {"api_guard", "", "GuardValue", 2, {}, {}},
          {"version_tamsil_data", "", "Version", 7, {2, 6}, {}},
          {"version_low_level_stream", "", "Version", 6, {2, 5}, {}},
          one_line("matrix4_from_translation", "x: f32, y: f32, z: f32", "Matrix4f32",
                   " Create a Matrix 4x4 with scale 1 translated to the given coordinates."),
          one_line("matrix4_from_translation_rotation",
                   "translation: const Vector3f32*, rotation: const Quaternionf32*", "Matrix4f32",
                   " Create a Matrix 4x4 with scale 1 from the given translation, rotation."),
          one_line("matrix4_invert", "original: const Matrix4f32*", "Matrix4f32",
                   " Inverts a matrix, returning `NaN`s if not possible."),
          one_line("quaternion_from_angle_axis", "angle_deg: f32, axis: const Vector3f32*",
                   "Quaternionf32", " Create a quaternion from the given angle around an axis."),
      });
}

// The constructors take `WorldConnector**`, through which they can hand back a new handle, while
// the methods take the handle itself as `WorldConnector*`. A wrong level of indirection shows up
// as a different parameter text.
TEST(FunctionDescriptionsTest, ConnectorService) {
  const ServiceDescription service = world_connector_service();
  EXPECT_EQ(service.handle_name, "WorldConnector");
  EXPECT_EQ(service.handle_ns, "");
  EXPECT_FALSE(service.handle_doc.empty());
  // The first summary is a raw string because it contains a backslash: in an ordinary literal the
  // `\f` of `C:\file.tamsil` would turn into a form feed and the comparison would fail.
  expect_functions(
      service.constructors,
      {
          one_line(
              "world_connector_from_file", "context: WorldConnector**, uri: AsciiString", "Error",
              R"( Opens a file endpoint at the given path, e.g., `/tmp/file.tamsil` or `C:\file.tamsil`.)"),
          {"world_connector_from_multiple_files",
           "context: WorldConnector**, sources: const MultipleFiles*",
           "Error",
           4,
           {2},
           {{1, " Loads multiple recordings as one."}}},
          {"world_connector_from_network",
           "context: WorldConnector**, uri: AsciiString, mirror_copy: AsciiString",
           "Error",
           4,
           {2},
           {}},
      });
  // The name and the handle type are enough to state what is expected, because the destructors
  // have the same documentation in every service, which DestructorsShareTheirSixLines checks.
  expect_function(service.destructor, destructor("world_connector_destroy", "WorldConnector"));
  // The rows for the app version and the compatibility check name no text: their signature, line
  // count and empty second line are given, but no wording.
  expect_functions(
      service.methods,
      {
          one_line("world_connector_connection_state",
                   "context: WorldConnector*, ready_state: ConnectionReadyState*", "Error",
                   " Returns if all headers have been loaded from the network stream."),
          {"world_connector_app_version",
           "context: WorldConnector*, version: Version*",
           "Error",
           3,
           {2},
           {}},
          one_line("world_connector_stream_version", "context: WorldConnector*, version: Version*",
                   "Error", " Returns the stream version of this endpoint."),
          {"world_connector_check_compatible", "context: WorldConnector*", "Error", 4, {2}, {}},
      });
}

TEST(FunctionDescriptionsTest, MultipleFilesService) {
  const ServiceDescription service = multiple_files_service();
  EXPECT_EQ(service.handle_name, "MultipleFiles");
  EXPECT_EQ(service.handle_ns, "");
  expect_functions(service.constructors,
                   {one_line("multiple_files_new", "context: MultipleFiles**", "Error",
                             " Create a new stacked recording handler.")});
  expect_function(service.destructor, destructor("multiple_files_destroy", "MultipleFiles"));
  expect_functions(service.methods, {one_line("multiple_files_add_file",
                                              "context: MultipleFiles*, source: AsciiString",
                                              "Error", " Add a file to a stack.")});
}

// A storing function of one record or one series, with its one line.
Expected store(const char* name, const char* payload, const char* line) {
  // The payload is appended to the two parameters that these functions have in common: `data:
  // const u32*` becomes `context: WorldWriter*, user: UserAtTime, data: const u32*`. The explicit
  // std::string is needed because two character pointers cannot be added. A function without
  // `user: UserAtTime` in second place cannot be described with this helper.
  return one_line(name, std::string("context: WorldWriter*, user: UserAtTime, ") + payload, "Error",
                  line);
}

TEST(FunctionDescriptionsTest, WriterService) {
  const ServiceDescription service = world_writer_service();
  EXPECT_EQ(service.handle_name, "WorldWriter");
  EXPECT_EQ(service.handle_ns, "");
  expect_functions(service.constructors, {
                                             {"world_writer_from_uri",
                                              "context: WorldWriter**, uri: AsciiString",
                                              "Error",
                                              9,
                                              {2, 5, 7},
                                              {{6, " # Network Streaming"}}},
                                             {"world_writer_from_callback",
                                              "context: WorldWriter**, callback: DataCallback",
                                              "Error",
                                              5,
                                              {2},
                                              {}},
                                         });
  expect_function(service.destructor, destructor("world_writer_destroy", "WorldWriter"));

  // The expected methods are collected piece by piece, and each piece has to be appended in the
  // interface's order. These two come first, which is why WriterStoringFunctionsShareTheirShape
  // starts its loop at index 2.
  std::vector<Expected> methods = {
      {"world_writer_handle_io", "context: WorldWriter*", "Error", 15, {2, 6, 8, 13}, {}},
      {"world_writer_flush", "context: WorldWriter*", "Error", 5, {2}, {}},
  };
  // The rows hold just what differs between these functions; store() adds the common parameters
  // and the `Error` result. The 14 rows become methods 3 to 16.
  const struct {
    const char* name;
    const char* payload;
    const char* line;
  } storing[] = {
      {"world_writer_frame_number", "data: const u32*",
       " Stores the frame number for a user at a given time."},
      {"world_writer_headset_camera", "data: const CameraPose*",
       " Stores the head set camera pose for a user at a given time."},
      {"world_writer_headset_views", "data: const StereoViews*",
       " Stores the head set stereo view matrices for a user at a given time."},
      {"world_writer_headset_projections", "data: const StereoProjections*",
       " Stores the head set stereo projection matrices for a user at a given time."},
      {"world_writer_gaze_combined", "data: const CombinedGaze*",
       " Stores 'combined' gaze for a user at a given time."},
      {"world_writer_gaze_binocular", "data: const BinocularGaze*",
       " Stores binocular gaze for a user at a given time."},
      {"world_writer_gaze_eye_tracker_device_time", "data: const EyeTrackerDeviceTimestamp*",
       " Stores the eye tracker's device time stamp for a user at a given time."},
      {"world_writer_gaze_convergence_distance", "data: const ConvergenceDistance*",
       " Stores the gaze convergence distance for a user at a given time."},
      {"world_writer_gaze_position_guide", "data: const PositionGuide*",
       " Stores gaze position guidance for a user at a given time."},
      {"world_writer_gaze_pupil_size_absolute", "data: const PupilSizeAbsolute*",
       " Stores absolute pupil size information for a user at a given time."},
      {"world_writer_gaze_entrance_pupil", "data: const EntrancePupilData*",
       " Stores entrance pupil data for a user at a given time."},
      {"world_writer_instance_lifetime", "slice: SliceInstanceLifetime",
       " Stores data whether objects / colliders are alive or not for a user at a given time."},
      {"world_writer_object_poses", "slice: SliceObjectPose",
       " Stores object poses for a user at a given time."},
      {"world_writer_object_meshes", "slice: SliceObjectMesh",
       " Stores object meshes (geometry) for a user at a given time."},
  };
  for (const auto& s : storing) methods.push_back(store(s.name, s.payload, s.line));
  // This entry is written out because its documentation is checked by count and empty line: four
  // lines, the second one empty. It also has three parameters of its own after the user.
  methods.push_back({"world_writer_mesh_data",
                     "context: WorldWriter*, user: UserAtTime, mesh: u64, vertices: "
                     "SliceVector3f32, indices: Slicei32",
                     "Error",
                     4,
                     {2},
                     {{1, " Stores object mesh data for a user at a given time."}}});
  methods.push_back(
      one_line("world_writer_entity_label",
               "context: WorldWriter*, user: UserAtTime, entity: EntityLabelID, label: AsciiString",
               "Error", " Stores an entity label for a user at a given time."));
  // A second table is needed instead of more rows in the first one, because the mesh data and
  // entity label functions lie between the two groups. Merging the tables would change the order
  // of the expected list.
  const struct {
    const char* name;
    const char* payload;
    const char* line;
  } series[] = {
      {"world_writer_collider_geometries", "slice: SliceColliderShape",
       " Stores simplified collider geometries for a user at a given time."},
      {"world_writer_collider_poses", "slice: SliceColliderPose",
       " Stores collider poses for a user at a given time."},
      {"world_writer_gizmos_3d", "slice: SliceGizmo3D",
       " Stores debug gizmos for a user at a given time."},
      {"world_writer_image", "image: const ImageDescriptor*, data: Sliceu8",
       " Stores image data for a user at a given time."},
      {"world_writer_controller_button_state", "slice: SliceControllerButtonState",
       " Stores controller button state for a user at a given time."},
      {"world_writer_controller_poses", "slice: SliceControllerPose",
       " Stores controller poses for a user at a given time."},
  };
  for (const auto& s : series) methods.push_back(store(s.name, s.payload, s.line));
  // store() does not fit here: the second parameter is a plain `user_id: u64` and not `user:
  // UserAtTime`. WriterStoringFunctionsShareTheirShape makes the same exception by name.
  methods.push_back(one_line(
      "world_writer_video_frame",
      "context: WorldWriter*, user_id: u64, frame_data: const VideoFrameDescriptor*, data: Sliceu8",
      "Error", " Stores a (rendered and compressed) video frame for a user at a given time."));
  // The last two methods work on track handles. Their summaries do not follow the "Stores ... for
  // a user at a given time." pattern, so the loop over the storing functions ends before them.
  methods.push_back(one_line("world_writer_generic_descriptor",
                             "context: WorldWriter*, request: Descriptor, handle: TrackHandle*",
                             "Error", " Obtains a low-level _track handle_ to store custom data."));
  methods.push_back(
      one_line("world_writer_generic_data",
               "context: WorldWriter*, handle: TrackHandle, times: Slicei64, data: const void*",
               "Error", " Store custom data for a track handle."));
  // This counts the list written above, not the service, so that a row lost while editing is
  // noticed: 2 + 14 + 1 + 1 + 6 + 1 + 1 + 1 = 27. A new storing function changes this number and
  // also the loop bound 25 in WriterStoringFunctionsShareTheirShape.
  EXPECT_EQ(methods.size(), 27u);
  expect_functions(service.methods, methods);
}

TEST(FunctionDescriptionsTest, EveryNonEmptyLineBeginsWithOneBlank) {
  // The loop names the member of the returned object directly. If that object is a temporary, this
  // keeps it alive until the loop ends; fetching the list through a member function returning a
  // reference would not do so before C++23.
  for (const FunctionDescription& function : api_description().functions) {
    EXPECT_FALSE(function.doc.empty()) << function.name;
    for (const std::string& line : function.doc.lines) {
      // Empty lines separate paragraphs and carry no leading blank, so they are exempt. They must
      // also be skipped because the next check reads line[0].
      if (line.empty()) continue;
      // " Text" and a lone " " pass, while "Text" and "  Text" fail. The size is tested first so
      // that line[1] is read just when a second character exists.
      EXPECT_TRUE(line[0] == ' ' && (line.size() == 1 || line[1] != ' '))
          << function.name << ": |" << line << "|";
      // An embedded line break would hide two lines in one entry and make the line counts of the
      // tables wrong.
      EXPECT_EQ(line.find_first_of("\n\r\t"), std::string::npos) << function.name;
    }
  }
}

// The library's export list, which the interface tests check against the
// shared library's dynamic symbols.
std::set<std::string> exported_names() {
  const std::string data_dir = TAMSIL_TEST_DATA_DIR;  // <project>/tests/data
  // Everything from the last "/tests/data" on is cut off, so "/p/tests/data" gives
  // "/p/src/capi/exports.txt". Searching from the end keeps a project that itself lies below
  // another tests/data directory working. If the suffix is absent, rfind returns npos and the
  // whole path is kept.
  std::ifstream list(data_dir.substr(0, data_dir.rfind("/tests/data")) + "/src/capi/exports.txt");
  // EXPECT is used because the fatal ASSERT macros need a function returning void. With an
  // unopened file the set stays empty, and the caller's comparison fails as well.
  EXPECT_TRUE(list.is_open());
  std::set<std::string> names;
  for (std::string line; std::getline(list, line);) {
    // Names are taken as they stand, without trimming, so a trailing blank or carriage return
    // would make a name differ from the described one. Empty lines and lines starting with '#' are
    // skipped.
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

// Comparing sets makes the check work in both directions: an export without a description fails,
// and so does a description without an export. The order of the export list does not matter.
TEST(FunctionDescriptionsTest, DescribedFunctionsAreExactlyTheExports) {
  std::set<std::string> described;
  for (const FunctionDescription& function : api_description().functions) {
    described.insert(function.name);
  }
  // The count catches a name that disappears from both sides at once, which the comparison below
  // would accept.
  EXPECT_EQ(described.size(), 101u);
  EXPECT_EQ(described, exported_names());
}

TEST(FunctionDescriptionsTest, DestructorsShareTheirSixLines) {
  const ApiDescription api = api_description();
  // A new service has to be counted here. ASSERT ends the test at once if the number differs.
  ASSERT_EQ(api.services.size(), 5u);
  for (const ServiceDescription& service : api.services) {
    // Each destructor is compared with that of the first service, so equality with it makes all of
    // them equal to one another.
    EXPECT_EQ(service.destructor.doc, api.services[0].destructor.doc) << service.destructor.name;
  }
}

TEST(FunctionDescriptionsTest, WriterStoringFunctionsShareTheirShape) {
  const ServiceDescription service = world_writer_service();
  for (const FunctionDescription& method : service.methods) {
    // The handle comes first in each method. front() needs a non-empty parameter list, so a method
    // without parameters must not be added to this service.
    EXPECT_EQ(notation(*method.signature.params.front().type), "WorldWriter*") << method.name;
  }
  // Methods 3 to 25 store one record kind each.
  for (size_t i = 2; i < 25; ++i) {
    const FunctionDescription& method = service.methods[i];
    const std::string& first = method.doc.lines.front();
    // Given position 0, rfind can match at the start alone, which makes this a prefix test that
    // does not search the rest of the line.
    EXPECT_EQ(first.rfind(" Stores", 0), 0u) << method.name;
    EXPECT_TRUE(first.ends_with("for a user at a given time.")) << method.name;
    const bool video = method.name == "world_writer_video_frame";
    EXPECT_EQ(method.signature.params[1].name, video ? "user_id" : "user") << method.name;
  }
}

// Both sides of each comparison come from separate calls. The guard value is computed from these
// descriptions, so a builder whose result depended on earlier calls could give one library two
// different guard values.
TEST(FunctionDescriptionsTest, EveryBuildIsNewAndEqual) {
  EXPECT_EQ(free_function_descriptions(), free_function_descriptions());
  EXPECT_EQ(world_view_service(), world_view_service());
  EXPECT_EQ(world_writer_service(), world_writer_service());
  EXPECT_EQ(world_reader_service(), world_reader_service());
  EXPECT_EQ(world_connector_service(), world_connector_service());
  EXPECT_EQ(multiple_files_service(), multiple_files_service());
}

}  // namespace
}  // namespace tamsil::describe
