// The reader's exports through the shared library: labels, meshes, images,
// video frames and the caller's own tracks, and what the reader does with
// payloads it cannot read, a damaged record and its error callback.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capi/support/crafted_recording.hpp"
#include "capi/support/log_capture.hpp"
#include "capi/support/reader_session.hpp"
#include "capi/support/recorded_writes.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace {

using namespace tamsil_test;

// ---------------------------------------------------------------------------
// Payloads

TEST_F(ReaderExports, LabelsMeshesAndImagesComeWithTheirBytes) {
  WorldReader* reader = session();
  const UserInTimeRange all{kUser, 0, 1000};

  // Each result is checked before the next query is made: the slices point into memory of the
  // reader, and the arena test below names the calls that leave it alone.
  const SliceEntityLabel labels = world_reader_latest_entity_labels_for(reader, all);
  ASSERT_EQ(labels.len, 1u);
  EXPECT_EQ(labels.data[0].meta.entity, 42u);
  EXPECT_EQ(labels.data[0].meta.label_len, 11u);  // with its NUL
  EXPECT_STREQ(labels.data[0].label, "coffee cup");

  const SliceMesh meshes = world_reader_latest_meshes_for(reader, all);
  ASSERT_EQ(meshes.len, 1u);
  EXPECT_EQ(meshes.data[0].mesh_id, 90u);
  // The lengths are asserted before the bytes are compared, so that memcmp does not run past a
  // shorter result.
  ASSERT_EQ(meshes.data[0].vertices.len, 3u);
  ASSERT_EQ(meshes.data[0].indices.len, 3u);
  EXPECT_EQ(std::memcmp(meshes.data[0].vertices.data, kVertices, sizeof kVertices), 0);
  EXPECT_EQ(std::memcmp(meshes.data[0].indices.data, kIndices, sizeof kIndices), 0);

  const SliceImageData images = world_reader_image(reader, all, kImageTrack);
  ASSERT_EQ(images.len, 1u);
  EXPECT_EQ(images.data[0].descriptor.track, kImageTrack);
  EXPECT_EQ(images.data[0].descriptor.format, ImageFormat_RawMonochromeU8);
  EXPECT_EQ(images.data[0].descriptor.dimensions.width, 2u);
  // The length appears twice, in the descriptor and in the slice, and both must give the same 4
  // bytes.
  EXPECT_EQ(images.data[0].descriptor.image_data_length, 4u);
  ASSERT_EQ(images.data[0].data.len, 4u);
  EXPECT_EQ(std::memcmp(images.data[0].data.data, kImageBytes, 4), 0);
  // A track without images gives an empty slice and not an error; the empty log at the end of the
  // test confirms it.
  EXPECT_EQ(world_reader_image(reader, all, kImageTrack + 1).len, 0u);

  // Outside the range nothing is read.
  const UserInTimeRange later{kUser, 11, 1000};
  EXPECT_EQ(world_reader_latest_entity_labels_for(reader, later).len, 0u);
  EXPECT_EQ(world_reader_latest_meshes_for(reader, later).len, 0u);
  EXPECT_EQ(world_reader_image(reader, later, kImageTrack).len, 0u);
  EXPECT_TRUE(log_.drain().empty());
}

// ---------------------------------------------------------------------------
// Video

void expect_packet(const VideoFrame& frame, const uint8_t* bytes, size_t len) {
  // A failed ASSERT leaves this helper only, not the test that called it. It still keeps memcmp
  // from reading beyond a packet of the wrong length.
  ASSERT_EQ(frame.data.len, len);
  EXPECT_EQ(std::memcmp(frame.data.data, bytes, len), 0);
}

// Walks along one short video: nothing to show at 1005, the key frame (id 1) at 1015, and the
// frame that depends on it (id 2) from 1020. A query takes the newest frame at or before its time.
// The silent cases come first and the one reported error last, so the checks on the log and the
// callback can separate them.
TEST_F(ReaderExports, VideoFramesTheirDescriptorsAndTheInitPacket) {
  WorldReader* reader = session();
  // The address of path_ is only a recognisable context pointer; the test compares it and does not
  // read through it.
  world_reader_set_error_callback(reader, CallbackCalls::to_first, &path_);

  // No frame was recorded at exactly 1025; the one found is frame 2, whose own time comes back as
  // rendered_time.
  const OptionVideoFrameDescriptor meta =
      world_reader_video_frames_meta(reader, UserAtTime{kUser, 1025}, VideoTrack_RenderedGame);
  ASSERT_EQ(meta.is_some, 1);
  EXPECT_EQ(meta.t.track, VideoTrack_RenderedGame);
  EXPECT_EQ(meta.t.format, VideoFormat_CommonVideoH264v1);
  EXPECT_EQ(meta.t.dimensions.width, 64u);
  EXPECT_EQ(meta.t.dimensions.height, 48u);
  EXPECT_EQ(meta.t.common_meta.frame_type, FrameType_DependsOnPrior);
  EXPECT_EQ(meta.t.common_meta.frame_id, 2u);
  EXPECT_EQ(meta.t.common_meta.depends_on.is_some, 1);
  EXPECT_EQ(meta.t.common_meta.depends_on.t, 1u);
  EXPECT_EQ(meta.t.common_meta.rendered_time, kVideoTimes[2]);

  // Before the first frame after Init: absent, frame type Init, zeros elsewhere.
  for (const UserAtTime at : {UserAtTime{kUser, 1005}, UserAtTime{kNoDataUser, 2000}}) {
    // Too early a time and a user without data give the same answer, an absent option. Neither
    // counts as an error.
    const OptionVideoFrameDescriptor none =
        world_reader_video_frames_meta(reader, at, VideoTrack_RenderedGame);
    EXPECT_EQ(none.is_some, 0);
    const VideoFrameDescriptor& d = none.t;
    EXPECT_EQ(d.common_meta.frame_type, FrameType_Init);
    EXPECT_EQ(d.track, VideoTrack_Unknown);
    EXPECT_EQ(d.format, VideoFormat_Unknown);
    EXPECT_EQ(d.dimensions.width + d.dimensions.height, 0u);
    // Unsigned fields are added up to check them together: a sum of 0 means that each one is 0,
    // short of a wrap-around.
    EXPECT_EQ(
        d.common_meta.frame_id + d.common_meta.depends_on.t + d.common_meta.depends_on.is_some, 0u);
    EXPECT_EQ(d.common_meta.rendered_time, 0);
  }

  // The result is what a decoder needs to show the frame at 1020, in decoding order. At 1015 the
  // key frame stands alone, since it depends on nothing.
  const SliceVideoFrame frames =
      world_reader_video_frames(reader, UserAtTime{kUser, 1020}, VideoTrack_RenderedGame);
  ASSERT_EQ(frames.len, 2u);  // the key frame the last one depends on, then that one
  EXPECT_EQ(frames.data[0].meta.common_meta.frame_id, 1u);
  EXPECT_EQ(frames.data[0].meta.common_meta.frame_type, FrameType_KeyFrame);
  expect_packet(frames.data[0], kKeyPacket, 3);
  EXPECT_EQ(frames.data[1].meta.common_meta.frame_id, 2u);
  expect_packet(frames.data[1], kDeltaPacket, 2);
  EXPECT_EQ(world_reader_video_frames(reader, UserAtTime{kUser, 1015}, VideoTrack_RenderedGame).len,
            1u);
  EXPECT_EQ(world_reader_video_frames(reader, UserAtTime{kUser, 1020}, VideoTrack_Unknown).len, 0u);

  // This call gives one frame as an option instead of a list, so a time before the first frame
  // shows as is_some 0 and not as length 0.
  const OptionVideoFrame single = world_reader_video_frame_single_only(
      reader, UserAtTime{kUser, 1015}, VideoTrack_RenderedGame);
  ASSERT_EQ(single.is_some, 1);
  EXPECT_EQ(single.t.meta.common_meta.frame_id, 1u);
  expect_packet(single.t, kKeyPacket, 3);
  EXPECT_EQ(
      world_reader_video_frame_single_only(reader, UserAtTime{kUser, 1005}, VideoTrack_RenderedGame)
          .is_some,
      0);

  // The init packet is found by user and track, without a time. The frame list above does not
  // contain it: at 1020 it held just frames 1 and 2.
  const OptionVideoFrame init =
      world_reader_video_frame_init_packet(reader, kUser, VideoTrack_RenderedGame);
  ASSERT_EQ(init.is_some, 1);
  EXPECT_EQ(init.t.meta.track, VideoTrack_RenderedGame);
  EXPECT_EQ(init.t.meta.format, VideoFormat_CommonVideoH264v1);
  EXPECT_EQ(init.t.meta.dimensions.height, 48u);
  expect_packet(init.t, kInitPacket, 2);
  // Checked here, before the failing call, to show that the absent results above were neither
  // logged nor passed to the callback.
  EXPECT_TRUE(CallbackCalls::first.empty());
  EXPECT_TRUE(log_.drain().empty());

  // A user without an init track is a reported error and the default frame.
  const OptionVideoFrame missing =
      world_reader_video_frame_init_packet(reader, kViewsOnlyUser, VideoTrack_RenderedGame);
  EXPECT_EQ(missing.is_some, 0);
  EXPECT_EQ(missing.t.data.data, nullptr);
  EXPECT_EQ(missing.t.data.len, 0u);
  // This default differs from the absent descriptor above: the frame type is Unknown here and Init
  // there, so callers should test is_some and not the type.
  EXPECT_EQ(missing.t.meta.common_meta.frame_type, FrameType_Unknown);
  EXPECT_EQ(log_.messages_at(LogLevel_Error),
            (std::vector<std::string>{"Encountered an error: Must have descriptor"}));
  // One failure gives one log line and one callback call, which receives the error code and the
  // registered pointer.
  ASSERT_EQ(CallbackCalls::first.size(), 1u);
  EXPECT_EQ(CallbackCalls::first[0].first, Error_Error);
  EXPECT_EQ(CallbackCalls::first[0].second, &path_);
}

// ---------------------------------------------------------------------------
// Generic tracks

TEST_F(ReaderExports, GenericTracksAreFoundCountedAndCopied) {
  WorldReader* reader = session();
  TrackHandle handle{};
  ASSERT_EQ(
      world_reader_generic_descriptor(reader, "custom", "value", kGenericEntity, kUser, &handle),
      Error_Ok);
  // The lookup by class, property, entity and user must lead to the same handle that the fixture
  // holds for the track.
  EXPECT_TRUE(same(handle, generic_));

  const struct {
    int64_t first, last;
    uint32_t count;
  } counts[] = {{0, 1000, 3}, {100, 300, 3}, {150, 250, 1}, {301, 1000, 0}, {300, 100, 0}};
  // The samples lie at 100, 200 and 300. Both ends of a range count, so [100, 300] holds all three
  // and [150, 250] just the one at 200. A range whose end lies before its start is empty, not an
  // error.
  for (const auto& c : counts) {
    SCOPED_TRACE(testing::Message() << "[" << c.first << ", " << c.last << "]");
    // The odd start value shows that the call writes its result even when the count is 0.
    uint32_t count = 12345;
    EXPECT_EQ(world_reader_generic_count(reader, handle, c.first, c.last, &count), Error_Ok);
    EXPECT_EQ(count, c.count);
  }

  // More room than samples: the times past them become 0.
  int64_t times[5] = {-1, -1, -1, -1, -1};
  // The values buffer is passed without a length of its own. The length of the times slice sets
  // the room for both, so the buffer must hold as many elements as there are times.
  float values[5] = {};
  EXPECT_EQ(world_reader_generic_data(reader, handle, 0, 1000, SliceMuti64{times, 5}, values),
            Error_Ok);
  // A sample recorded at time 0 would look like this filler, so the true number of samples comes
  // from world_reader_generic_count.
  EXPECT_EQ(std::vector<int64_t>(times, times + 5), (std::vector<int64_t>{100, 200, 300, 0, 0}));
  EXPECT_EQ(std::vector<float>(values, values + 3),
            std::vector<float>(kGenericValues, kGenericValues + 3));
  // Less room: as many samples as fit.
  int64_t two[2] = {};
  float two_values[2] = {};
  EXPECT_EQ(world_reader_generic_data(reader, handle, 150, 1000, SliceMuti64{two, 2}, two_values),
            Error_Ok);
  // The range starts at 150 and passes over the sample at 100. The two slots take 200 and 300,
  // which makes two_values[1] the third recorded value.
  EXPECT_EQ(std::vector<int64_t>(two, two + 2), (std::vector<int64_t>{200, 300}));
  EXPECT_EQ(two_values[1], kGenericValues[2]);
  // Times with a null data pointer are empty; the data is never touched.
  EXPECT_EQ(world_reader_generic_data(reader, handle, 0, 1000, SliceMuti64{nullptr, 5}, nullptr),
            Error_Ok);
  EXPECT_TRUE(log_.drain().empty());
}

// Separates two kinds of failure. A null class or property, an unknown track or unusable buffers
// give Error_Error with a log line; a null reader or result pointer gives Error_NullPointerPassed
// and logs nothing.
TEST_F(ReaderExports, GenericTrackFailuresAreErrorsWithTheirMessages) {
  WorldReader* reader = session();
  // Recognisable values in the handle reveal a failing call that writes to its result anyway.
  const TrackHandle untouched{0xBEEF, 0, 0, 0xDEAD};
  const struct {
    const char* cls;
    const char* prop;
    uint64_t user;
    const char* message;
  } cases[] = {
      {nullptr, "value", kUser, "Could not read class."},
      {nullptr, nullptr, kUser, "Could not read class."},
      {"custom", nullptr, kUser, "Could not read prop."},
      {"custom", "other", kUser, "Descriptor not in recording."},
      {"custom", "value", kViewsOnlyUser, "Descriptor not in recording."},
  };
  // The class is checked before the property, so the case with both null names the class. The last
  // case has a recorded class and property but another user: the user is part of what identifies a
  // track.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TrackHandle handle = untouched;
    EXPECT_EQ(
        world_reader_generic_descriptor(reader, c.cls, c.prop, kGenericEntity, c.user, &handle),
        Error_Error);
    EXPECT_TRUE(same(handle, untouched));
    // Taking the messages also removes them from the capture; otherwise the second round would
    // find two lines here.
    EXPECT_EQ(log_.messages_at(LogLevel_Error),
              (std::vector<std::string>{
                  std::string("Error in (world_reader_generic_descriptor): ") + c.message}));
  }

  int64_t times[2] = {};
  // A null buffer is refused as soon as the times slice has room for samples. With empty times, as
  // in the previous test, the same null is accepted.
  EXPECT_EQ(world_reader_generic_data(reader, generic_, 0, 1000, SliceMuti64{times, 2}, nullptr),
            Error_Error);
  TrackHandle wide = generic_;
  // The bytes needed, 65535 times about 2^63, do not fit in 64 bits. The call has to refuse before
  // it writes, because the real buffers hold two elements.
  wide.size_of = 0xFFFF;
  float values[2] = {};
  EXPECT_EQ(
      world_reader_generic_data(reader, wide, 0, 1000, SliceMuti64{times, UINT64_MAX / 2}, values),
      Error_Error);
  TrackHandle empty_elements = generic_;
  empty_elements.size_of = 0;
  EXPECT_EQ(
      world_reader_generic_data(reader, empty_elements, 0, 1000, SliceMuti64{times, 2}, values),
      Error_Error)
      << "a handle of element size 0 is the caller's mistake, not a fault";
  // One line for each of the three refused calls. They are taken out here, so the empty log at the
  // end speaks for the null pointer calls alone.
  EXPECT_EQ(log_.messages_at(LogLevel_Error).size(), 3u);

  TrackHandle handle{};
  uint32_t count = 0;
  EXPECT_EQ(world_reader_generic_descriptor(reader, "custom", "value", 0, kUser, nullptr),
            Error_NullPointerPassed);
  EXPECT_EQ(world_reader_generic_count(reader, generic_, 0, 1000, nullptr),
            Error_NullPointerPassed);
  EXPECT_EQ(world_reader_generic_descriptor(nullptr, "custom", "value", 0, kUser, &handle),
            Error_NullPointerPassed);
  EXPECT_EQ(world_reader_generic_count(nullptr, generic_, 0, 1000, &count),
            Error_NullPointerPassed);
  EXPECT_EQ(world_reader_generic_data(nullptr, generic_, 0, 1000, SliceMuti64{times, 2}, values),
            Error_NullPointerPassed);
  EXPECT_TRUE(log_.drain().empty());
}

// ---------------------------------------------------------------------------
// The arena

TEST_F(ReaderExports, CallsThatDoNotResetTheArenaKeepTheLastResult) {
  // Results stay in memory of the reader until a call resets it. The test holds on to a result,
  // makes calls that must not reset, and reads the same pointers again.
  WorldReader* reader = session();
  const TimesValuesObjectPose poses =
      world_reader_latest_object_poses_for(reader, UserInTimeRange{kUser, 0, 1000});
  ASSERT_EQ(poses.values.len, 1u);
  (void)world_reader_recording_information(reader);
  world_reader_set_error_callback(reader, CallbackCalls::to_first, nullptr);
  world_reader_set_error_callback(reader, nullptr, nullptr);
  EXPECT_EQ(poses.times.data[0], kTimes[1]);
  EXPECT_TRUE(same(poses.values.data[0], step(1).pose));

  // This query may reuse the memory behind poses, which is therefore not read from here on.
  const SliceEntityLabel labels =
      world_reader_latest_entity_labels_for(reader, UserInTimeRange{kUser, 0, 1000});
  ASSERT_EQ(labels.len, 1u);
  (void)world_reader_recording_information(reader);
  EXPECT_STREQ(labels.data[0].label, "coffee cup");
}

// ---------------------------------------------------------------------------
// Failed payloads and the error callback

using tamsil_test::kPayloadRecord;
using tamsil_test::rewrite;
using tamsil_test::Writes;

// Four labels of two users: of kUser's, 42 loses its payload record; of user
// 3's, 43 loses its NUL. Labels 44 and 45 are intact.
constexpr uint64_t kSecond = 3;

// Builds a recording with two broken labels in memory: four labels go through a callback writer,
// then the collected records are copied with two changes. The collected calls are shared static
// state, so they are cleared first, and the writer is destroyed before rewrite goes over them.
// Failures use EXPECT, since ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> damaged_labels() {
  Writes::calls.clear();
  WorldWriter* w = nullptr;
  EXPECT_EQ(world_writer_from_callback(&w, Writes::on_data), Error_Ok);
  EXPECT_OK(world_writer_entity_label(w, UserAtTime{kUser, 10}, EntityLabelID{42, 0}, "lost"));
  EXPECT_OK(world_writer_entity_label(w, UserAtTime{kUser, 10}, EntityLabelID{44, 0}, "kept"));
  EXPECT_OK(world_writer_entity_label(w, UserAtTime{kSecond, 10}, EntityLabelID{43, 0}, "open"));
  EXPECT_OK(world_writer_entity_label(w, UserAtTime{kSecond, 10}, EntityLabelID{45, 0}, "fine"));
  EXPECT_EQ(world_writer_destroy(&w), Error_Ok);
  int payload = 0;
  const std::vector<uint8_t> bytes = rewrite([&](uint8_t kind, std::vector<uint8_t>& body) {
    // Returning true keeps a record and false drops it. Payloads come in the order of the writes:
    // index 0 is label 42, 1 is 44, 2 is 43 and 3 is 45.
    if (kind != kPayloadRecord) return true;
    const int index = payload++;
    // Overwriting the last byte keeps the record's length right, so only the missing terminator is
    // wrong: the text becomes openX with no end.
    if (index == 2) body.back() = 'X';  // label 43's NUL
    return index != 0;                  // label 42's payload
  });
  // One payload record per label is what the indexes above rely on; with another number the damage
  // would hit other labels.
  EXPECT_EQ(payload, 4);
  return bytes;
}

// Asks for the same damaged labels again and again while the callback slot changes. Each query
// reports its broken payload anew, since the failure is not remembered, and still returns the
// intact label. The log line appears with or without a callback.
TEST_F(ReaderExports, PayloadsThatCannotBeReadAreReportedAndTheRestReturned) {
  const std::vector<uint8_t> bytes = damaged_labels();
  const std::string path = (dir_ / "damaged.tamsil").string();
  tamsil_test::write_file(path, bytes);
  reader_ = open(path);
  ASSERT_NE(reader_, nullptr);
  // Whatever opening the file logged is dropped, so that each later check sees the lines of one
  // query.
  log_.drain();

  auto labels_of = [&](uint64_t user) {
    const SliceEntityLabel labels =
        world_reader_latest_entity_labels_for(reader_, UserInTimeRange{user, 0, 100});
    std::vector<std::string> out;
    // The texts are copied out, because the next query may reuse the memory they lie in.
    for (uint64_t i = 0; i < labels.len; ++i) out.emplace_back(labels.data[i].label);
    return out;
  };
  // Must run once after each query: it takes the log lines away and expects exactly one.
  auto one_report = [&](const char* what) {
    SCOPED_TRACE(what);
    const std::vector<std::string> lines = log_.messages_at(LogLevel_Error);
    ASSERT_EQ(lines.size(), 1u);
    // With the start position 0, rfind tests whether the line begins with the text, without
    // searching the rest.
    EXPECT_EQ(lines[0].rfind("Encountered an error: ", 0), 0u) << lines[0];
  };

  // Without a callback: the log line alone.
  EXPECT_EQ(labels_of(kUser), std::vector<std::string>{"kept"});
  one_report("no callback");
  EXPECT_EQ(labels_of(kSecond), std::vector<std::string>{"fine"});
  one_report("no NUL");

  // Two variables serve as contexts because their addresses differ, which tells the registrations
  // apart.
  int first_ctx = 0, second_ctx = 0;
  world_reader_set_error_callback(reader_, CallbackCalls::to_first, &first_ctx);
  EXPECT_EQ(labels_of(kUser), std::vector<std::string>{"kept"});
  one_report("first callback");
  EXPECT_EQ(labels_of(kSecond), std::vector<std::string>{"fine"});
  one_report("first callback, no NUL");
  EXPECT_EQ(CallbackCalls::first, (std::vector<std::pair<Error, void*>>{
                                      {Error_Error, &first_ctx}, {Error_Error, &first_ctx}}));

  // A second registration replaces the first.
  world_reader_set_error_callback(reader_, CallbackCalls::to_second, &second_ctx);
  EXPECT_EQ(labels_of(kUser), std::vector<std::string>{"kept"});
  one_report("second callback");
  // Still the two calls from before: the replaced callback heard nothing of this failure.
  EXPECT_EQ(CallbackCalls::first.size(), 2u);
  EXPECT_EQ(CallbackCalls::second,
            (std::vector<std::pair<Error, void*>>{{Error_Error, &second_ctx}}));

  // A null function empties the slot: the log line alone again.
  world_reader_set_error_callback(reader_, nullptr, &second_ctx);
  EXPECT_EQ(labels_of(kUser), std::vector<std::string>{"kept"});
  one_report("slot emptied");
  EXPECT_EQ(CallbackCalls::first.size(), 2u);
  EXPECT_EQ(CallbackCalls::second.size(), 1u);
}

// An error callback that tries every kind of call on the reader it belongs
// to, and notes what each gave.
struct Reentry {
  // The reader and the view are static members, so the plain function registered as callback can
  // reach them while its context pointer stays null.
  static inline WorldReader* reader = nullptr;
  static inline WorldView* view = nullptr;
  static inline std::vector<std::string> seen;
  static void call(Error, void*) {
    // Works on a copy of the pointer, so a destroy that cleared it would show in the comparison
    // further down and leave the shared one intact.
    WorldReader* r = reader;
    auto note = [](const char* what, uint64_t value) {
      seen.push_back(std::string(what) + " " + std::to_string(value));
    };
    // Asks for the other user's labels while a label query is still running. An accepted call
    // would replace the results that the outer query is collecting.
    note("labels", world_reader_latest_entity_labels_for(r, UserInTimeRange{kSecond, 0, 100}).len);
    note("poses",
         world_reader_latest_object_poses_for(r, UserInTimeRange{kUser, 0, 100}).values.len);
    note("users", world_reader_list_users(r).len);
    note("read", world_reader_read_incremental(r));
    uint32_t count = 0;
    // The handle is made up. It need not exist in the recording, because the call has to be
    // refused before any lookup.
    note("count", world_reader_generic_count(r, TrackHandle{4, 0, 0, 1}, 0, 100, &count));
    note("scrub", world_view_scrub_to(view, r, 10));
    // The reader is in use by the query that called back, so freeing it here would leave that
    // query working on freed memory.
    note("destroy", world_reader_destroy(&r));
    note("still there", r == reader);
    // The one call that still answers: the recording's first time, 10, when the labels were
    // stored.
    note("information", world_reader_recording_information(r).first);
  }
};

// Runs a query that fails on label 42, which calls Reentry::call in the middle of it. The notes
// show what each inner call returned: a length of 0 for the slices and 3, the value of
// Error_Error, for calls with an error code.
TEST_F(ReaderExports, TheErrorCallbackCannotUseOrFreeItsReader) {
  const std::string path = (dir_ / "labels.tamsil").string();
  tamsil_test::write_file(path, damaged_labels());
  reader_ = open(path);
  ASSERT_NE(reader_, nullptr);
  WorldView* view = nullptr;
  ASSERT_EQ(world_view_for_user(&view, 99), Error_Ok);  // a user without labels
  Reentry::reader = reader_;
  Reentry::view = view;
  Reentry::seen.clear();
  // Registered just before the one query that should trigger it, and removed again before the
  // reader is used further.
  world_reader_set_error_callback(reader_, Reentry::call, nullptr);
  log_.drain();

  const SliceEntityLabel labels =
      world_reader_latest_entity_labels_for(reader_, UserInTimeRange{kUser, 0, 100});
  // The interrupted query's results are whole.
  ASSERT_EQ(labels.len, 1u);
  EXPECT_EQ(labels.data[0].meta.entity, 44u);
  EXPECT_STREQ(labels.data[0].label, "kept");
  // Every call but the information query was refused, and nothing was freed.
  EXPECT_EQ(Reentry::seen,
            (std::vector<std::string>{"labels 0", "poses 0", "users 0", "read 3", "count 3",
                                      "scrub 3", "destroy 3", "still there 1", "information 10"}));
  const std::vector<std::string> lines = log_.messages_at(LogLevel_Error);
  ASSERT_EQ(lines.size(), 8u);  // the report, then one line per refused call
  const std::string refused =
      "The reader was called from its own error callback; it takes no call until the callback "
      "returns";
  // Seven calls are refused, in the order the callback makes them: labels is the first, at index
  // 1, and destroy the last, at index 7.
  EXPECT_EQ(lines[1], "Error in (world_reader_latest_entity_labels_for): " + refused);
  EXPECT_EQ(lines[7], "Error in (world_reader_destroy): " + refused);

  // Once the callback has returned, the reader answers again.
  world_reader_set_error_callback(reader_, nullptr, nullptr);
  // This query meets label 43, which has lost its NUL; with the callback still registered it would
  // run Reentry::call again.
  const SliceEntityLabel others =
      world_reader_latest_entity_labels_for(reader_, UserInTimeRange{kSecond, 0, 100});
  ASSERT_EQ(others.len, 1u);
  EXPECT_STREQ(others.data[0].label, "fine");
  // The same scrub that was refused inside the callback now succeeds, with the same view and
  // reader.
  EXPECT_EQ(world_view_scrub_to(view, reader_, 10), Error_Ok);
  EXPECT_EQ(world_view_destroy(&view), Error_Ok);
}

// Damages one whole record instead of a payload. Such a record is met while reading the stream and
// not at each query, so it is reported once: the first read fails and the next one succeeds.
TEST_F(ReaderExports, ADamagedRecordIsSkippedReportedOnceAndTheRestRead) {
  Writes::calls.clear();
  WorldWriter* w = nullptr;
  ASSERT_EQ(world_writer_from_callback(&w, Writes::on_data), Error_Ok);
  for (int i = 0; i < 2; ++i) {
    const Step s = step(i);
    const UserAtTime at{kUser, kTimes[i]};
    EXPECT_OK(world_writer_frame_number(w, at, &s.frame));
    EXPECT_OK(world_writer_headset_camera(w, at, &s.camera));
  }
  ASSERT_EQ(world_writer_destroy(&w), Error_Ok);
  // The frame numbers' array record (4-byte elements) claims a third sample.
  int damaged = 0;
  const std::vector<uint8_t> bytes = rewrite([&](uint8_t kind, std::vector<uint8_t>& body) {
    // The first two bytes hold the element size, low byte first. The camera poses have larger
    // elements, so just the frame numbers match.
    if (kind == 1 && body[0] == 4 && body[1] == 0) {
      // The count goes from 2 to 3 while the record keeps its bytes, so it promises more data than
      // it has.
      body[8] += 1;
      ++damaged;
    }
    return true;
  });
  // Exactly one match also shows that both frame numbers share one record; the checks below depend
  // on that.
  ASSERT_EQ(damaged, 1);
  const std::string path = (dir_ / "damaged.tamsil").string();
  tamsil_test::write_file(path, bytes);
  // Opened so that the damage is still unreported: the test calls read_incremental itself, once
  // the callback is set and the log is empty.
  reader_ = open(path, false);
  ASSERT_NE(reader_, nullptr);
  int ctx = 0;
  world_reader_set_error_callback(reader_, CallbackCalls::to_first, &ctx);
  log_.drain();

  // The call returns an error although it went on past the damage, so Error_Error here does not
  // mean that nothing was read.
  EXPECT_EQ(world_reader_read_incremental(reader_), Error_Error);
  EXPECT_EQ(CallbackCalls::first, (std::vector<std::pair<Error, void*>>{{Error_Error, &ctx}}));
  const std::vector<std::string> lines = log_.messages_at(LogLevel_Error);
  // One line more than for a broken payload: the failing read also logs its own error.
  ASSERT_EQ(lines.size(), 2u);  // the report, then the frame's line
  EXPECT_EQ(lines[0].rfind("Encountered an error: Skipped the damaged record at offset ", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find("Recording corrupt"), std::string::npos) << lines[0];
  // The record behind it was read.
  const UserInTimeRange all{kUser, 0, 1000};
  // The whole record is lost, including its two genuine samples, and not just the third one it
  // claimed.
  EXPECT_EQ(world_reader_latest_frame_numbers_for(reader_, all).values.len, 0u);
  const TimesValuesCameraPose camera = world_reader_latest_headset_camera_for(reader_, all);
  ASSERT_EQ(camera.values.len, 1u);
  EXPECT_EQ(camera.times.data[0], kTimes[1]);
  // It is not reported again.
  EXPECT_EQ(world_reader_read_incremental(reader_), Error_Ok);
  // The reader has moved past the damage. A second read does not come back to it, so the callback
  // count stays at one.
  EXPECT_EQ(CallbackCalls::first.size(), 1u);
}

}  // namespace
