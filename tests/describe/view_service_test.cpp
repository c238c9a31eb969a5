// The functions of WorldView against the interface's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe/services.hpp"
#include "describe/support/functions.hpp"
#include "describe/support/notation.hpp"

namespace tamsil::describe {
namespace {

// Checks the handle, the constructor, the destructor and the methods by position, so a method that
// moves in the service fails even if its description is unchanged. In the expected rows, the
// constructor and the destructor take WorldView** as context, and the methods take WorldView*.
TEST(ViewServiceTest, HoldsItsFunctionsInServiceOrder) {
  const ServiceDescription service = world_view_service();
  EXPECT_EQ(service.handle_name, "WorldView");
  EXPECT_EQ(service.handle_ns, "");
  EXPECT_FALSE(service.handle_doc.empty());
  expect_functions(service.constructors, {{"world_view_for_user",
                                           "context: WorldView**, user: u64",
                                           "Error",
                                           7,
                                           {2, 4, 6},
                                           {{5, " # Safety"}}}});
  // The helper fills in the context parameter, the result and the six shared lines; only the
  // function name and the handle differ between services.
  expect_function(service.destructor, destructor("world_view_destroy", "WorldView"));
  // A row with an empty quote list, such as world_view_scrub_to, still fixes the number of lines
  // and the places of the empty ones, but not their wording.
  expect_functions(
      service.methods,
      {
          {"world_view_scrub_to",
           "context: WorldView*, reader: WorldReader*, time: i64",
           "Error",
           7,
           {2, 5},
           {}},
          {"world_view_collider_poses",
           "context: WorldView*",
           "SliceColliderPose",
           5,
           {2, 4},
           {{3, " # Safety"}}},
          // Two empty lines in a row.
          {"world_view_entity_labels",
           "context: WorldView*",
           "SliceEntityLabel",
           8,
           {2, 3, 5},
           {{4, " # Safety"}}},
          one_line("world_view_gaze_binocular", "context: WorldView*, system: CoordinateSystem",
                   "OptionBinocularGaze",
                   " Returns binocular (left / right) gaze data at this time."),
          one_line("world_view_gaze_pupil_size", "context: WorldView*", "OptionPupilSizeAbsolute",
                   " Returns pupil sizes at this time."),
          one_line("world_view_gaze_convergence_distance", "context: WorldView*",
                   "OptionConvergenceDistance",
                   " Returns the gaze convergence distance at this time."),
          one_line("world_view_gaze_entrance_pupil", "context: WorldView*",
                   "OptionEntrancePupilData", " Returns the entrance pupil position at this time."),
          one_line("world_view_frame_number", "context: WorldView*", "Optionu32",
                   " Returns the game's frame number at this time."),
          {"world_view_looked_at",
           "context: WorldView*, with_eye: LookedAtWith",
           "Sliceu64",
           10,
           {2, 7, 9},
           {{8, " # Safety"}}},
      });
}

// States as a rule what the table above shows row by row: scrubbing is the one method that needs a
// reader and can report an error, while the others return their data directly.
TEST(ViewServiceTest, OnlyScrubToTakesAnotherHandleAndReturnsError) {
  const ServiceDescription service = world_view_service();
  // Fatal, so that an empty or shortened list cannot pass the loop with fewer checks.
  ASSERT_EQ(service.methods.size(), 9u);
  for (const FunctionDescription& method : service.methods) {
    const bool scrub = method.name == "world_view_scrub_to";
    // Compares two booleans, so it fails both when scrub_to returns something else and when
    // another method returns Error.
    EXPECT_EQ(notation(*method.signature.result) == "Error", scrub) << method.name;
    size_t handles = 0;
    for (const auto& param : method.signature.params) {
      const std::string type = notation(*param.type);
      // Handles are recognised by the prefix of their notation: "WorldView*" and "WorldReader*"
      // match, while "CoordinateSystem", "LookedAtWith" and "i64" do not.
      if (type.starts_with("World")) ++handles;
    }
    // Scrubbing has its context and the reader, which makes 2; the other methods have only their
    // context.
    EXPECT_EQ(handles, scrub ? 2u : 1u) << method.name;
    // Three parameters are context, reader and time. The other methods have one or two, the second
    // being a plain value such as `system` or `with_eye`.
    EXPECT_EQ(method.signature.params.size() == 3, scrub) << method.name;
  }
}

}  // namespace
}  // namespace tamsil::describe
