// Payloads stored at equal times: each sample reads its own payload, and the
// one stored later answers, as for every other record, whether the recording
// is read from a file, stacked with another file, from a companion file or
// from the network.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capi/support/log_capture.hpp"
#include "capi/support/reader_session.hpp"
#include "capi/support/socket_writer.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace {

namespace fs = std::filesystem;
using tamsil_test::video_frame;

constexpr uint64_t kUser = 1;
constexpr int64_t kEarly = 50;
constexpr int64_t kTie = 100;  // every pair below is stored at this time
constexpr uint64_t kEntity = 7;
constexpr uint64_t kMesh = 5;
constexpr uint8_t kImageTrack = 3;

// The two meshes differ in length as well as content, 3 vertices and 3 indices against 4 and 6, so
// an answer that pairs one mesh's data with the other's length fails too.
const Vector3f32 kFirstVertices[3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
const int32_t kFirstIndices[3] = {0, 1, 2};
const Vector3f32 kLaterVertices[4] = {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}, {0, 0, 0}};
const int32_t kLaterIndices[6] = {3, 2, 1, 0, 1, 2};
const uint8_t kFirstImage[4] = {1, 1, 1, 1};
const uint8_t kOtherTrackImage[4] = {7, 7, 7, 7};
const uint8_t kLaterImage[4] = {2, 2, 2, 2};
// The packet arrays hold bare characters with no terminating zero, so they must always travel with
// an explicit length.
const uint8_t kInitPacket[2] = {'I', '0'};
const uint8_t kKeyPacket[4] = {'K', 'E', 'Y', '1'};
const uint8_t kDependentPacket[4] = {'D', 'E', 'P', '2'};

// Stores a label at an earlier time, then every payload kind twice at kTie
// (an image of another track in between), the video's Init before.
void store(WorldWriter* w) {
  // The ASSERT macros return from this function only, not from the calling test. They also need a
  // void function, which is why the helpers below that return a value use EXPECT.
  const UserAtTime early{kUser, kEarly};
  const UserAtTime tie{kUser, kTie};
  ASSERT_EQ(world_writer_entity_label(w, early, EntityLabelID{kEntity, 0}, "early"), Error_Ok);
  ASSERT_EQ(world_writer_entity_label(w, tie, EntityLabelID{kEntity, 0}, "first"), Error_Ok);
  ASSERT_EQ(world_writer_entity_label(w, tie, EntityLabelID{kEntity, 0}, "second"), Error_Ok);
  // 2 x 2 pixels of one byte each make up the 4 bytes passed with each image.
  const ImageDescriptor image{kImageTrack, ImageFormat_RawMonochromeU8, {2, 2}, 4};
  const ImageDescriptor other{kImageTrack + 1, ImageFormat_RawMonochromeU8, {2, 2}, 4};
  ASSERT_EQ(world_writer_image(w, tie, &image, Sliceu8{kFirstImage, 4}), Error_Ok);
  // This image has the same time but track 4, and it falls between the two of track 3. A lookup
  // that goes by time or position alone could return its sevens.
  ASSERT_EQ(world_writer_image(w, tie, &other, Sliceu8{kOtherTrackImage, 4}), Error_Ok);
  ASSERT_EQ(world_writer_image(w, tie, &image, Sliceu8{kLaterImage, 4}), Error_Ok);
  ASSERT_EQ(world_writer_mesh_data(w, tie, kMesh, SliceVector3f32{kFirstVertices, 3},
                                   Slicei32{kFirstIndices, 3}),
            Error_Ok);
  ASSERT_EQ(world_writer_mesh_data(w, tie, kMesh, SliceVector3f32{kLaterVertices, 4},
                                   Slicei32{kLaterIndices, 6}),
            Error_Ok);
  // Init is stored at 90, before the tie, so it is not one of the frames that share time 100.
  const VideoFrameDescriptor init = video_frame(FrameType_Init, 0, Optionu32{0, 0}, kTie - 10);
  const VideoFrameDescriptor key = video_frame(FrameType_KeyFrame, 1, Optionu32{0, 0}, kTie);
  const VideoFrameDescriptor dependent =
      video_frame(FrameType_DependsOnPrior, 2, Optionu32{1, 1}, kTie);
  ASSERT_EQ(world_writer_video_frame(w, kUser, &init, Sliceu8{kInitPacket, 2}), Error_Ok);
  ASSERT_EQ(world_writer_video_frame(w, kUser, &key, Sliceu8{kKeyPacket, 4}), Error_Ok);
  // This must stay the last record stored: the network test takes its arrival as the sign that the
  // whole session is there.
  ASSERT_EQ(world_writer_video_frame(w, kUser, &dependent, Sliceu8{kDependentPacket, 4}), Error_Ok);
}

std::string text(const Sliceu8& data) {
  return std::string(reinterpret_cast<const char*>(data.data), data.len);
}

template <class T>
bool equal(const T* data, size_t len, const T* expected, size_t expected_len) {
  // The lengths are compared first, so memcmp never reads past the shorter array. It compares
  // bytes, which suits values that should come back exactly as they were stored.
  return len == expected_len && std::memcmp(data, expected, len * sizeof(T)) == 0;
}

// The range covers every time stored for this user: 50, 90 and 100.
constexpr UserInTimeRange kAll{kUser, 0, 1000};

// What a reader holding the session must answer, payload kind by kind.
void expect_labels(WorldReader* reader) {
  // The range ends at 50, so both labels at 100 lie outside it and cannot answer.
  const SliceEntityLabel early = world_reader_latest_entity_labels_for(reader, {kUser, 0, kEarly});
  ASSERT_EQ(early.len, 1u);
  EXPECT_STREQ(early.data[0].label, "early");
  const SliceEntityLabel labels = world_reader_latest_entity_labels_for(reader, kAll);
  // Three labels lie in the range, but all belong to one entity, so a single one is expected: the
  // last stored.
  ASSERT_EQ(labels.len, 1u);
  // The length counts the terminating zero: six letters of "second" plus one.
  EXPECT_EQ(labels.data[0].meta.label_len, 7u);
  EXPECT_STREQ(labels.data[0].label, "second");
  // The view shows the later label, and scrubbing goes on working.
  WorldView* view = nullptr;
  ASSERT_EQ(world_view_for_user(&view, kUser), Error_Ok);
  // Going 100, 50, 100 makes the view step back to the older label and then forward again, so a
  // label left over from the previous position would show.
  for (const int64_t time : {kTie, kEarly, kTie}) {
    ASSERT_EQ(world_view_scrub_to(view, reader, time), Error_Ok) << time;
    const SliceEntityLabel shown = world_view_entity_labels(view);
    ASSERT_EQ(shown.len, 1u);
    EXPECT_STREQ(shown.data[0].label, time == kTie ? "second" : "early");
  }
  EXPECT_EQ(world_view_destroy(&view), Error_Ok);
}

void expect_image(WorldReader* reader) {
  const SliceImageData images = world_reader_image(reader, kAll, kImageTrack);
  // Two images of this track share the latest time, yet one answer is expected, and the other
  // track must not add to it.
  ASSERT_EQ(images.len, 1u);
  EXPECT_TRUE(equal(images.data[0].data.data, images.data[0].data.len, kLaterImage, 4));
}

void expect_mesh(WorldReader* reader) {
  const SliceMesh meshes = world_reader_latest_meshes_for(reader, kAll);
  ASSERT_EQ(meshes.len, 1u);
  EXPECT_EQ(meshes.data[0].mesh_id, kMesh);
  EXPECT_TRUE(equal(meshes.data[0].vertices.data, meshes.data[0].vertices.len, kLaterVertices, 4));
  EXPECT_TRUE(equal(meshes.data[0].indices.data, meshes.data[0].indices.len, kLaterIndices, 6));
}

void expect_video(WorldReader* reader) {
  const SliceVideoFrame frames =
      world_reader_video_frames(reader, UserAtTime{kUser, kTie}, VideoTrack_RenderedGame);
  // Unlike labels, images and meshes, both samples at the tie are wanted here, in stored order:
  // the key frame and then the frame that depends on it.
  ASSERT_EQ(frames.len, 2u);
  EXPECT_EQ(frames.data[0].meta.common_meta.frame_id, 1u);
  EXPECT_EQ(text(frames.data[0].data), "KEY1");
  EXPECT_EQ(frames.data[1].meta.common_meta.frame_id, 2u);
  EXPECT_EQ(text(frames.data[1].data), "DEP2");
  // Asked for one frame only, the reader must give the later of the two at time 100, with its own
  // packet rather than the key frame's.
  const OptionVideoFrame single = world_reader_video_frame_single_only(
      reader, UserAtTime{kUser, kTie}, VideoTrack_RenderedGame);
  ASSERT_EQ(single.is_some, 1);
  EXPECT_EQ(single.t.meta.common_meta.frame_id, 2u);
  EXPECT_EQ(text(single.t.data), "DEP2");
  const OptionVideoFrame init =
      world_reader_video_frame_init_packet(reader, kUser, VideoTrack_RenderedGame);
  ASSERT_EQ(init.is_some, 1);
  EXPECT_EQ(text(init.t.data), "I0");
}

void expect_session(WorldReader* reader) {
  const std::pair<const char*, void (*)(WorldReader*)> kinds[] = {
      {"labels", expect_labels},
      {"image", expect_image},
      {"mesh and mesh data", expect_mesh},
      {"video frames", expect_video},
  };
  // A failed ASSERT inside one check ends that check alone, so the remaining kinds are still
  // tested. The trace names the kind in any failure message.
  for (const auto& [kind, expect] : kinds) {
    SCOPED_TRACE(kind);
    expect(reader);
  }
}

// Takes over the connector and destroys it once the reader exists. The pointer is passed by value,
// so the caller's copy is not updated and must not be used afterwards. The caller has to destroy
// the returned reader.
WorldReader* reader_of(WorldConnector* connector) {
  WorldReader* reader = nullptr;
  EXPECT_EQ(world_reader_from_connector(&reader, connector), Error_Ok);
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  EXPECT_EQ(world_reader_read_incremental(reader), Error_Ok);
  return reader;
}

class EqualTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    // Tests within one process share the name, so the directory is emptied before each.
    dir_ = fs::temp_directory_path() /
           ("tamsil_equal_times_" + std::to_string(tamsil_test::process_id()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The reader goes before the directory, in case it still holds a recording open. It is null
    // when a test failed early or kept its reader in a local variable.
    if (reader_ != nullptr) world_reader_destroy(&reader_);
    fs::remove_all(dir_);
  }

  // Records the session into `name`, or (not `session`) one frame number of
  // another user.
  std::string record(const std::string& name, bool session) {
    const std::string path = (dir_ / name).string();
    WorldWriter* writer = nullptr;
    EXPECT_EQ(world_writer_from_uri(&writer, path.c_str()), Error_Ok);
    if (session) {
      store(writer);
    } else {
      const uint32_t number = 1;
      // The number belongs to user 2, so this recording adds nothing to what the checks ask about
      // user 1.
      EXPECT_EQ(world_writer_frame_number(writer, UserAtTime{kUser + 1, 1}, &number), Error_Ok);
    }
    // The writer is destroyed before the path is returned, so no test opens a recording that is
    // still being written.
    EXPECT_EQ(world_writer_destroy(&writer), Error_Ok);
    return path;
  }

  fs::path dir_;
  WorldReader* reader_ = nullptr;
  tamsil_test::LogCapture log_{LogLevel_Warn};
};

TEST_F(EqualTimes, EachSampleReadsItsOwnPayloadFromAFile) {
  const std::string path = record("session.tamsil", true);
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_file(&connector, path.c_str()), Error_Ok);
  reader_ = reader_of(connector);
  expect_session(reader_);
  EXPECT_TRUE(log_.drain().empty());
}

TEST_F(EqualTimes, EachSampleReadsItsOwnPayloadFromACompanionFile) {
  const std::string path = record("session.tamsil", false);
  // Only the path of session.tamsil is given to the connector, and that file holds nothing for
  // user 1. Whatever the checks find must therefore come from this file, which shares its stem.
  record("session.x", true);
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_file(&connector, path.c_str()), Error_Ok);
  reader_ = reader_of(connector);
  expect_session(reader_);
}

// Stacked behind another file, and stacked twice: the second file's samples
// at kTie come after the first file's, so its later payloads answer.
TEST_F(EqualTimes, EachSampleReadsItsOwnPayloadFromStackedFiles) {
  // The second stack holds the same session twice, so frames 1, 2, 1, 2 all lie at time 100. The
  // checks still expect just frames 1 and 2, and one label, image and mesh.
  const std::vector<std::vector<std::string>> stacks = {
      {record("other.tamsil", false), record("session.tamsil", true)},
      {record("once.tamsil", true), record("twice.tamsil", true)},
  };
  for (const auto& stack : stacks) {
    SCOPED_TRACE(stack.back());
    MultipleFiles* files = nullptr;
    ASSERT_EQ(multiple_files_new(&files), Error_Ok);
    for (const std::string& path : stack) {
      ASSERT_EQ(multiple_files_add_file(files, path.c_str()), Error_Ok);
    }
    WorldConnector* connector = nullptr;
    ASSERT_EQ(world_connector_from_multiple_files(&connector, files), Error_Ok);
    // The file list is destroyed before the reader is made, so the connector has to work without
    // it.
    ASSERT_EQ(multiple_files_destroy(&files), Error_Ok);
    // Each stack gets its own local reader, destroyed at the end of the round, because the
    // fixture's member can hold only one.
    WorldReader* reader = reader_of(connector);
    expect_session(reader);
    EXPECT_EQ(world_reader_destroy(&reader), Error_Ok);
  }
}

TEST_F(EqualTimes, EachSampleReadsItsOwnPayloadFromTheNetwork) {
  std::string uri;
  WorldWriter* writer = tamsil_test::socket_writer(&uri);
  ASSERT_NE(writer, nullptr);
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_network(&connector, uri.c_str(), nullptr), Error_Ok);
  // The reader is set up before anything is stored, and reader_of is not used because its single
  // read could come before the data.
  ASSERT_EQ(world_reader_from_connector(&reader_, connector), Error_Ok);
  ASSERT_EQ(world_connector_destroy(&connector), Error_Ok);
  store(writer);
  // Until the dependent frame, the last record stored, has arrived.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Each round flushes the writer, reads what has arrived and looks at the newest frame at time
  // 100. The steady clock keeps the ten-second limit unaffected by changes to the system time.
  for (;;) {
    ASSERT_EQ(world_writer_flush(writer), Error_Ok);
    ASSERT_EQ(world_reader_read_incremental(reader_), Error_Ok);
    const OptionVideoFrameDescriptor meta =
        world_reader_video_frames_meta(reader_, UserAtTime{kUser, kTie}, VideoTrack_RenderedGame);
    // The frame number has to be checked as well, since the key frame lies at the same time and
    // would already give an answer.
    if (meta.is_some == 1 && meta.t.common_meta.frame_id == 2) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  expect_session(reader_);
  // The writer stays alive until the checks are done, so they run against an open connection.
  EXPECT_EQ(world_writer_destroy(&writer), Error_Ok);
}

}  // namespace
