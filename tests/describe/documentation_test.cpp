// The line structure of every documentation text of the header's types, and
// the texts whose exact characters matter.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "describe/support/interface.hpp"
#include "describe/support/notation.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {
namespace {

// Positions count from 1, so {5, {2}} is a text of five lines whose second is empty, a one-line
// paragraph followed by one of three lines.
struct Structure {
  size_t lines;
  std::vector<size_t> empty;  // 1-based positions of the empty lines
};

// The texts of more than one line; every other text is one line or none.
const std::map<std::string, Structure>& multi_line_texts() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. Keys
  // name a type alone, a field as Type.field, or an enumeration value as Type::Value, and must
  // match the keys of interface_docs() exactly.
  static const std::map<std::string, Structure> texts = {
      {"LoggerConfiguration.max_log_wait_ms", {2, {}}},
      {"Error::NullPointerPassed", {3, {}}},
      {"Error::Panic", {4, {}}},
      {"Error::Error", {13, {2, 4, 7, 12}}},
      {"WorldConnector", {5, {2}}},
      {"WorldReader", {9, {2, 6}}},
      {"WorldView", {4, {2}}},
      {"WorldWriter", {14, {2, 4, 9, 13}}},
      {"ConnectionReadyState::NotReady", {2, {}}},
      {"TrackHandle", {6, {2, 4}}},
      {"WellKnownType", {2, {}}},
      {"CoordinateSystem", {2, {}}},
      {"ConvergenceDistance", {4, {2}}},
      {"CombinedGaze", {10, {2, 7}}},
      {"BinocularGaze", {5, {2}}},
      {"PositionGuide", {5, {2}}},
      {"BlinkStatePerEye", {2, {}}},
      {"CameraPose.camera_to_world_matrix", {3, {}}},
      {"StereoViews.left", {2, {}}},
      {"StereoViews.right", {2, {}}},
      {"StereoProjections.left", {2, {}}},
      {"StereoProjections.right", {2, {}}},
      {"EntityFrameTransform.local_to_world_matrix", {2, {}}},
      {"InstanceLifetime", {5, {2}}},
      {"EntityLabelID.label_len", {2, {}}},
      {"ColliderShape.object_id", {2, {}}},
      {"ShapeType::AABB", {2, {}}},
      {"XRInputDevice::Unknown", {2, {}}},
      {"ControllerButtonState", {3, {2}}},
      {"FrameType::KeyFrame", {2, {}}},
      {"FrameMeta.rendered_time", {2, {}}},
  };
  return texts;
}

// The members without documentation: zero lines, not one empty line.
const std::set<std::string>& undocumented() {
  // The main test looks here first, so a key listed both here and among the multi-line texts would
  // be expected to have no lines.
  static const std::set<std::string> members = {
      "Quaternionf32.s",
      "Quaternionf32.v",
      "LogLevel::Off",
      "LogLevel::Error",
      "LogLevel::Warn",
      "LogLevel::Info",
      "LogLevel::Debug",
      "LogLevel::Trace",
      "EntityLabelID.entity",
      "ColliderPose.collider_id",
      "ColliderPose.frame_transform",
      "VideoFormat::Unknown",
      "VideoFormat::CommonVideoH264v1",
      "VideoTrack::Unknown",
      "VideoTrack::RenderedGame",
      "VideoFrameDescriptor.track",
      "VideoFrameDescriptor.format",
      "VideoFrameDescriptor.dimensions",
      "VideoFrameDescriptor.common_meta",
      "LookedAtWith::LeftEye",
      "LookedAtWith::RightEye",
      "LookedAtWith::EitherEye",
      "LookedAtWith::BothEyes",
      "CoordinateSystem::World",
      "CoordinateSystem::Head",
  };
  return members;
}

// The lines " a", "" and " b" give {3, {2}}. Only a line of length zero counts as empty; a line
// holding a single blank does not.
Structure structure_of(const DocLines& doc) {
  Structure s{doc.size(), {}};
  for (size_t i = 0; i < doc.size(); ++i) {
    if (doc.lines[i].empty()) s.empty.push_back(i + 1);
  }
  return s;
}

TEST(DocumentationTest, EveryTextHasItsLineStructure) {
  size_t multi_line = 0;
  size_t multi_line_lines = 0;
  for (const auto& entry : interface_docs()) {
    // One non-empty line is the default, so a new one-line text needs no entry, while a text that
    // grows to two lines fails until it is listed.
    Structure expected{1, {}};
    if (undocumented().count(entry.key)) {
      // The assertion on the line count tells this apart from one empty line, which would give {1,
      // {1}}.
      expected = {0, {}};
    } else if (entry.key.rfind("TimesValues", 0) == 0 && entry.key.find('.') == std::string::npos) {
      // rfind with position 0 matches only at the start of the key, which makes it a prefix test.
      // Keys with a dot belong to the fields of these records and fall through to the cases below.
      expected = {4, {2}};  // the shared text of the series results
    } else if (auto it = multi_line_texts().find(entry.key); it != multi_line_texts().end()) {
      expected = it->second;
      // Counts the matches, so a misspelled or outdated key in the map shows up afterwards as a
      // total that is too small.
      ++multi_line;
      multi_line_lines += expected.lines;
    }
    const Structure actual = structure_of(*entry.doc);
    EXPECT_EQ(actual.lines, expected.lines) << entry.key << ": " << lines_of(*entry.doc);
    EXPECT_EQ(actual.empty, expected.empty) << entry.key << ": " << lines_of(*entry.doc);
  }
  EXPECT_EQ(multi_line, multi_line_texts().size()) << "a listed text was not found";
  // With the series results' text: 32 texts of 129 lines.
  EXPECT_EQ(multi_line + 1, 32u);
  // The 31 listed texts have 125 lines together. The series text is counted once with its 4 lines,
  // however many records share it, which gives 32 and 129.
  EXPECT_EQ(multi_line_lines + 4, 129u);
}

// Entries made from a template are told apart by from_template. In other texts a second blank at
// the start is rejected as well, while a line that is just one blank passes.
TEST(DocumentationTest, OwnTextsBeginEachLineWithOneBlankTemplatesWithNone) {
  for (const auto& entry : interface_docs()) {
    for (const auto& line : entry.doc->lines) {
      // Empty lines separate paragraphs and have no first character to look at.
      if (line.empty()) continue;
      if (entry.from_template) {
        EXPECT_NE(line[0], ' ') << entry.key << ": |" << line << "|";
      } else {
        // The size is tested before line[1] is read, so a line of one blank is not read past its
        // last character.
        EXPECT_TRUE(line[0] == ' ' && (line.size() == 1 || line[1] != ' '))
            << entry.key << ": |" << line << "|";
      }
    }
  }
}

// A line feed left inside a line would mean that several lines were handed over as one, since
// from_lines does not cut. A carriage return would survive from_text as well, so it is looked for
// here too.
TEST(DocumentationTest, NoTextHoldsALineFeedOrATab) {
  for (const auto& entry : interface_docs()) {
    for (const auto& line : entry.doc->lines) {
      EXPECT_EQ(line.find_first_of("\n\r\t"), std::string::npos) << entry.key;
    }
  }
}

using Lines = std::vector<std::string>;

TEST(DocumentationTest, TextsKeptCharacterForCharacter) {
  const struct {
    // Only a label for the failure message, not a key to look up, so it may repeat.
    const char* key;
    // A reference, so the record or member it is taken from has to live until the loop over the
    // cases has run.
    const DocLines& doc;
    Lines lines;
  } cases[] = {
      {"Vector3f32",
       interface_type("Vector3f32").structure_record()->doc,
       {" Vector in 3D space."}},
      {"two blanks at the end of ShapeType",
       interface_type("ShapeType").enum_record()->doc,
       {" How shape data is to be interpreted.  "}},
      {"two blanks after with",
       variant_of("ImageFormat", "RawMonochromeU8").doc,
       {" 8 bit row major with  `0` being black and `255` white."}},
      {"no full stop",
       field_of("Shape", "points").doc,
       {" See definition of [`Shape`] for interpretation"}},
      {"no full stop",
       field_of("TrackedWellKnownInfo", "prop").doc,
       {" Property name, e.g., `ch`"}},
      {"typo kept",
       field_of("RecordingInformation", "first").doc,
       {" The first observed time stamp in the recoring. Is very likely not 0."}},
      {"typo kept",
       interface_type("Shape").structure_record()->doc,
       {" A simple geometry expressable with just 3 points."}},
      {"no full stop",
       variant_of("FrameType", "Init").doc,
       {" Init frames must always be sent into the decoder as the first frame"}},
      {"no full stop",
       variant_of("TrackedData", "GazeDeviceTime").doc,
       {" Timestamp when the data was captured using the eye trackers clock"}},
      {"no full stop",
       variant_of("TrackedData", "ControllerButtons").doc,
       {" Boolean button states for XR controllers"}},
      {"MultipleFiles",
       std::get<OpaqueRecord>(interface_type("MultipleFiles").value).doc,
       {" Helper for loading combined (stacked) recordings."}},
      {"Ok",
       variant_of("Error", "Ok").doc,
       {" The happy case, reported when the function worked as intended."}},
      {"slice template",
       interface_type("Sliceu8").structure_record()->doc,
       {"A pointer to an array of data someone else owns which may not be modified."}},
      {"option template",
       field_of("Optionu32", "is_some").doc,
       {"Byte where `1` means element `t` is valid."}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.doc.lines, c.lines) << c.key;

  const auto& writer = std::get<OpaqueRecord>(interface_type("WorldWriter").value).doc;
  // The size is asserted before the third line is read. Index 2 is the line after the first empty
  // one, which the structure table puts at position 2.
  ASSERT_EQ(writer.size(), 14u);
  EXPECT_EQ(writer.lines[2], " # Correctness");
}

TEST(DocumentationTest, SharedTextsAreEqualWhereTheyShouldBe) {
  // Only the documentation of the types themselves is compared here; their fields and values have
  // texts of their own.
  EXPECT_EQ(interface_type("ImageDescriptor").structure_record()->doc,
            interface_type("VideoFrameDescriptor").structure_record()->doc);
  EXPECT_EQ(interface_type("VideoFormat").enum_record()->doc,
            interface_type("VideoTrack").enum_record()->doc);
  EXPECT_NE(interface_type("ImageFormat").enum_record()->doc,
            interface_type("VideoFormat").enum_record()->doc);
  EXPECT_EQ(field_of("UserAtTime", "user_id").doc, field_of("UserInTimeRange", "user_id").doc);
  const auto& buttons = interface_type("ControllerButtonState").structure_record()->fields;
  // Starts at 1, so the first field is not held to the shared sentence.
  for (size_t i = 1; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i].doc.lines, Lines{" See Unity XR Input specification."}) << buttons[i].name;
  }
  // The two gaze ray records close with the same paragraph.
  const auto& combined = interface_type("CombinedGaze").structure_record()->doc.lines;
  const auto& binocular = interface_type("BinocularGaze").structure_record()->doc.lines;
  EXPECT_EQ(Lines(combined.end() - 3, combined.end()), Lines(binocular.end() - 3, binocular.end()));
  // Three texts name the viewer.
  for (const auto& [type, field] :
       {std::pair{"StereoProjections", "left"}, std::pair{"StereoProjections", "right"},
        std::pair{"Gizmo3D", "simple_geometry"}}) {
    // The name may stand in any line of the text, but it has to be whole within one line, because
    // each line is searched by itself.
    bool named = false;
    for (const auto& line : field_of(type, field).doc.lines) {
      named = named || line.find("Tamsil Studio") != std::string::npos;
    }
    EXPECT_TRUE(named) << type << "." << field;
  }
}

}  // namespace
}  // namespace tamsil::describe
