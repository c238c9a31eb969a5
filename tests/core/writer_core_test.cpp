// The writer core: the stream it writes per profile, its refusals, and its
// final sequence.
#include "core/writer_core.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/fault.hpp"
#include "core/record_test_util.hpp"
#include "core/support/recording.hpp"
#include "core/support/sink_log.hpp"
#include "stream/format/format_id.hpp"
#include "stream/io/callback_sink.hpp"
#include "stream/io/file_sink.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {
namespace {

using testing::error_text;
using testing::logged_sink;
using testing::parse_recording;
using testing::Recording;
using testing::SinkLog;
using testing::stream_header_bytes;

// The callback is a bare function with no context argument, so it finds the live CallbackCalls
// through this pointer. It is null while none exists.
std::vector<std::vector<uint8_t>>* g_calls = nullptr;

// Copies the bytes out of the slice and adds one entry per call, so the boundaries between calls
// stay visible to the tests. It needs a live CallbackCalls, since it dereferences g_calls without
// a check.
void collect(Sliceu8 data) { g_calls->emplace_back(data.data, data.data + data.len); }

// What a callback writer hands to its DataCallback.
class CallbackCalls {
 public:
  // Only one instance may live at a time: a second would redirect the bytes to itself and then
  // null the pointer for both. Declare it before the core, so that it is destroyed after it; a
  // core that was not closed still writes from its destructor.
  CallbackCalls() { g_calls = &calls_; }
  ~CallbackCalls() { g_calls = nullptr; }
  std::vector<size_t> sizes() const {
    std::vector<size_t> out;
    for (const auto& call : calls_) out.push_back(call.size());
    return out;
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    for (const auto& call : calls_) out.insert(out.end(), call.begin(), call.end());
    return out;
  }
  size_t count() const { return calls_.size(); }

 private:
  std::vector<std::vector<uint8_t>> calls_;
};

std::unique_ptr<WriterCore> make_core(std::unique_ptr<ByteSink> sink, WriterProfile profile) {
  Result<std::unique_ptr<WriterCore>> core =
      WriterCore::create(std::move(sink), profile, dialect_word());
  // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so does not
  // compile in a function that returns one.
  EXPECT_TRUE(core.ok());
  return std::move(core).value();
}

// len is the size in bytes of one sample; it comes back as size_of in the handle.
DescriptorSpec spec(std::string_view cls, std::string_view prop, uint16_t len, uint64_t user = 7) {
  return DescriptorSpec{cls, prop, 0, user, WellKnownType_Unknown, len};
}

// Filling the whole sample with one byte lets a test recognise it in the recording. The size is 16
// bits wide, which is ample for the batches built here: the largest is 4 samples of 2 bytes.
std::vector<uint8_t> element(uint16_t size, uint8_t fill) {
  return std::vector<uint8_t>(size, fill);
}

class WriterCoreTest : public ::testing::Test {
 protected:
  // The new core writes its header into log_ before the assignment destroys the old one. A test
  // that starts twice therefore resets core_ and clears log_ first, or the old core's final
  // records would land behind the new header.
  void start(WriterProfile profile) { core_ = make_core(logged_sink(log_), profile); }
  TrackHandle add(std::string_view prop, uint16_t len) {
    return core_->register_track(spec("test", prop, len)).value();
  }
  // The sample takes its size from the handle, so it matches the track by construction. A failing
  // ASSERT here leaves only this helper; the test itself runs on.
  void push(TrackHandle handle, int64_t time, uint8_t fill) {
    ASSERT_TRUE(core_->push_sample(handle, time, element(handle.size_of, fill)).ok());
  }
  // Parses the whole log from the header on each call and returns a snapshot, so a test has to
  // call it again after further writes.
  Recording recording() const { return parse_recording(log_.bytes); }
  size_t written() const { return log_.bytes.size(); }

  // Declared before core_ and so destroyed after it: the core's destructor can still write its
  // last records through the sink into this log.
  SinkLog log_;
  std::unique_ptr<WriterCore> core_;
};

TEST(WriterCoreCallback, EmptyRecordingIsHeaderAndEndRecord) {
  CallbackCalls calls;
  auto core = make_core(std::make_unique<CallbackSink>(&collect), storage_profile());
  // The header goes out during creation, as four writes of 4 bytes, 16 bytes in all. Other tests
  // use that 16 to show that nothing followed the header.
  EXPECT_EQ(calls.sizes(), (std::vector<size_t>{4, 4, 4, 4}));
  ASSERT_TRUE(core->close().ok());
  EXPECT_EQ(calls.sizes(), (std::vector<size_t>{4, 4, 4, 4, 1, 4}));
  std::vector<uint8_t> expected = stream_header_bytes();
  // The end record is kind 5 and a four-byte length of zero. It has no body, hence two calls (1
  // and 4 bytes) where records with a body take three.
  expected.insert(expected.end(), {5, 0, 0, 0, 0});
  EXPECT_EQ(calls.bytes(), expected);
  core.reset();
  EXPECT_EQ(calls.count(), 6u) << "the destructor writes nothing after close";
}

TEST(WriterCoreCallback, FlushWritesDescriptionsThenOneArrayPerTrack) {
  CallbackCalls calls;
  auto core = make_core(std::make_unique<CallbackSink>(&collect), storage_profile());
  const TrackHandle gaze = core->register_track(spec("gaze", "combined", 24)).value();
  const TrackHandle frame = core->register_track(spec("frame", "number", 4)).value();
  core->register_track(spec("camera", "pose", 64)).value();  // never gets a sample
  ASSERT_TRUE(core->push_sample(gaze, 10, element(24, 1)).ok());
  ASSERT_TRUE(core->push_sample(gaze, 20, element(24, 2)).ok());
  ASSERT_TRUE(core->push_sample(frame, 15, element(4, 3)).ok());
  ASSERT_TRUE(core->process_events().ok());
  EXPECT_EQ(calls.count(), 4u) << "nothing is queued, so nothing is written";

  ASSERT_TRUE(core->flush().ok());
  // Each record is three calls: kind, length, body.
  EXPECT_EQ(calls.count(), 4u + 3 * 3);
  const Recording flushed = parse_recording(calls.bytes());
  EXPECT_EQ(flushed.kinds, "DAA");
  // The camera track is described although it has no sample, but it gets no array: three
  // descriptors, yet only two A records.
  EXPECT_EQ(flushed.descriptors.size(), 3u);
  EXPECT_EQ(flushed.samples_of(gaze).times, (std::vector<int64_t>{10, 20}));
  std::vector<uint8_t> gaze_data = element(24, 1);
  const std::vector<uint8_t> second = element(24, 2);
  gaze_data.insert(gaze_data.end(), second.begin(), second.end());
  // An array holds the samples back to back in push order, here 2 x 24 = 48 bytes, with their
  // times kept apart from the data.
  EXPECT_EQ(flushed.samples_of(gaze).data, gaze_data);
  EXPECT_EQ(flushed.samples_of(frame).times, (std::vector<int64_t>{15}));

  ASSERT_TRUE(core->flush().ok());
  EXPECT_EQ(calls.count(), 13u) << "a second flush without new samples writes nothing";
}

TEST_F(WriterCoreTest, TracksAreNumberedFromOne) {
  start(storage_profile());
  const TrackHandle first = core_->register_track(spec("gaze", "combined", 24)).value();
  // The id sits in the upper 32 bits and the sample size in the lower 32, so track 1 with 24-byte
  // samples is 2^32 + 24.
  EXPECT_EQ(handle_to_u64(first), (uint64_t{1} << 32) + 24);
  EXPECT_EQ(handle_to_u64(add("second", 3)), (uint64_t{2} << 32) + 3);
}

TEST_F(WriterCoreTest, RefusedRegistrationUsesNoId) {
  start(storage_profile());
  // One character over the limit: 33 is refused for the class as for the property, while the
  // 32-character name further down is accepted.
  const std::string long_name(33, 'a');
  EXPECT_EQ(error_text(core_->register_track(spec(long_name, "p", 4)).error()),
            "Mismatching parameters.");
  EXPECT_EQ(error_text(core_->register_track(spec("c", long_name, 4)).error()),
            "Mismatching parameters.");
  EXPECT_EQ(error_text(core_->register_track(spec("c", "p", 0)).error()),
            "Mismatching parameters.");
  // Id 1 shows that none of the three refusals used up a number, and the single descriptor below
  // shows that none left a track behind.
  EXPECT_EQ(add(std::string(32, 'b'), 4).id, 1u);
  ASSERT_TRUE(core_->flush().ok());
  EXPECT_EQ(recording().descriptors.size(), 1u);
}

TEST_F(WriterCoreTest, PushSampleRefusals) {
  start(storage_profile());
  const TrackHandle track = add("p", 24);
  // Both neighbours of the registered size are tried, so neither a short nor a long sample is cut
  // or padded to fit.
  EXPECT_EQ(error_text(core_->push_sample(track, 1, element(23, 0))), "Mismatching parameters.");
  EXPECT_EQ(error_text(core_->push_sample(track, 1, element(25, 0))), "Mismatching parameters.");
  // Handles this core did not hand out, also one that differs only in size_of.
  for (const TrackHandle unknown : {make_handle(2, 24), make_handle(0, 24), make_handle(1, 23)}) {
    // The sample is sized to fit the unknown handle itself, so it is the lookup that refuses it
    // and not the size check. The last handle has the id of a real track but size 23 instead of
    // 24, so the id alone is not enough to match.
    EXPECT_EQ(error_text(core_->push_sample(unknown, 1, element(unknown.size_of, 0))),
              "Pending data not found");
  }
  // Payload records go through the same handle check as samples and give the same error text.
  EXPECT_EQ(error_text(core_->write_record_now(make_handle(9, 1), 1, 0, {}, false)),
            "Pending data not found");
  push(track, 5, 9);
  ASSERT_TRUE(core_->flush().ok());
  EXPECT_EQ(recording().samples_of(track).times, (std::vector<int64_t>{5}))
      << "refused samples leave the track unchanged";
}

// One step on a track: a sample, a batch of samples, a payload record, or a
// flush between them.
struct TimeStep {
  enum Kind { Sample, Batch, Payload, Flush } kind;
  std::vector<int64_t> times;  // one time, except for a batch
  const char* refusal;         // nullptr when the step is accepted
};

// The steps run in order on a single track, and stored lists what must remain after the refused
// steps have left no trace.
struct TimeCase {
  const char* name;
  std::vector<TimeStep> steps;
  std::vector<int64_t> stored;  // the track's sample times in the recording
};

TEST_F(WriterCoreTest, TimeStampsThatGoBackOnATrackAreRefusedAndStoreNothing) {
  const char* k300 =
      "Time stamp 200 is earlier than 300, the latest time already stored on this track";
  const char* k100 =
      "Time stamp 50 is earlier than 100, the latest time already stored on this track";
  // The batch case shows both halves of the rule. After 100, the batch {100, 300, 200, 400} is
  // refused because 200 follows 300 within the batch. Nothing of it is kept: {50, 60} is then
  // measured against 100, not 300. {100, 150, 150} starts at the latest time and repeats one,
  // which is allowed, so the track ends as 100, 100, 150, 150.
  const TimeCase cases[] = {
      {"ascending",
       {{TimeStep::Sample, {100}, nullptr}, {TimeStep::Sample, {300}, nullptr}},
       {100, 300}},
      {"back once",
       {{TimeStep::Sample, {100}, nullptr},
        {TimeStep::Sample, {300}, nullptr},
        {TimeStep::Sample, {200}, k300},
        {TimeStep::Sample, {300}, nullptr}},
       {100, 300, 300}},
      {"equal times stay allowed",
       {{TimeStep::Sample, {100}, nullptr},
        {TimeStep::Sample, {100}, nullptr},
        {TimeStep::Sample, {50}, k100}},
       {100, 100}},
      {"across a flush",
       {{TimeStep::Sample, {300}, nullptr},
        {TimeStep::Flush, {}, nullptr},
        {TimeStep::Sample, {200}, k300},
        {TimeStep::Sample, {400}, nullptr}},
       {300, 400}},
      {"negative times",
       {{TimeStep::Sample, {-5}, nullptr},
        {TimeStep::Sample,
         {-9},
         "Time stamp -9 is earlier than -5, the latest time already stored on this track"}},
       {-5}},
      {"a batch is checked whole",
       {{TimeStep::Sample, {100}, nullptr},
        {TimeStep::Batch, {100, 300, 200, 400}, k300},
        {TimeStep::Batch, {50, 60}, k100},
        {TimeStep::Batch, {100, 150, 150}, nullptr}},
       {100, 100, 150, 150}},
      {"a payload is held to the track's time",
       {{TimeStep::Sample, {300}, nullptr},
        {TimeStep::Payload, {200}, k300},
        {TimeStep::Payload, {400}, nullptr},
        {TimeStep::Sample,
         {350},
         "Time stamp 350 is earlier than 400, the latest time already stored on this track"},
        {TimeStep::Sample, {400}, nullptr}},
       {300, 400}},
  };
  for (const WriterProfile profile : {storage_profile(), WriterProfile::realtime()}) {
    for (const TimeCase& c : cases) {
      SCOPED_TRACE(c.name);
      // Destroy the core before clearing the log: one that is not closed writes its final sequence
      // into the log as it goes.
      core_.reset();
      log_ = SinkLog{};
      start(profile);
      const TrackHandle track = add("t", 2);
      // This track gets time 1000 before every step. It accepts the repeats because equal times
      // are allowed, and a limit shared between tracks would refuse all the steps on the first
      // one.
      const TrackHandle other = add("o", 2);
      size_t payloads = 0;
      for (const TimeStep& step : c.steps) {
        // The other track's time never limits this one.
        push(other, 1000, 0);
        Status status = ok_status();
        switch (step.kind) {
          case TimeStep::Sample:
            status = core_->push_sample(track, step.times[0], element(2, 1));
            break;
          case TimeStep::Batch:
            // A batch passes its samples as one buffer, 2 bytes for each time.
            status = core_->push_samples(track, step.times, element(2 * step.times.size(), 1));
            break;
          case TimeStep::Payload:
            // Three bytes on a track of 2-byte samples: a payload's length is not tied to the
            // sample size. An accepted payload moves the track's latest time, so after one at 400
            // a sample at 350 is refused, though 400 itself never appears among the samples
            // because of the payload.
            status = core_->write_record_now(track, step.times[0], 0, element(3, 1), false);
            break;
          case TimeStep::Flush:
            // A flush empties the pending samples but not the memory of the latest time: 200 is
            // still refused after 300 has been written.
            status = core_->flush();
            break;
        }
        if (step.refusal == nullptr) {
          EXPECT_TRUE(status.ok()) << error_text(status);
          if (step.kind == TimeStep::Payload) ++payloads;
        } else {
          EXPECT_EQ(error_text(status), step.refusal);
        }
      }
      // Closing writes whatever is still pending, so the same expected times hold for both
      // profiles.
      ASSERT_TRUE(core_->close().ok());
      const Recording r = recording();
      EXPECT_EQ(r.samples_of(track).times, c.stored);
      EXPECT_EQ(r.payloads.size(), payloads) << "a refused payload is not written";
    }
  }
}

TEST_F(WriterCoreTest, WrittenTrackWaitsForNewSamples) {
  start(storage_profile());
  const TrackHandle a = add("a", 4);
  const TrackHandle b = add("b", 4);
  push(a, 1, 1);
  push(b, 1, 1);
  ASSERT_TRUE(core_->flush().ok());
  push(b, 2, 2);
  ASSERT_TRUE(core_->flush().ok());
  const Recording r = recording();
  // The first flush gives D and an array for each track; the second gives one more array, for b
  // alone, and no new description.
  EXPECT_EQ(r.kinds, "DAAA");
  EXPECT_EQ(r.samples_of(a).times, (std::vector<int64_t>{1}));
  EXPECT_EQ(r.samples_of(b).times, (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(log_.flushes, 2u);
}

TEST_F(WriterCoreTest, TrackAboveThresholdIsWrittenByProcessEvents) {
  // The threshold is exclusive and counts the pending sample bytes of a single track: two 24-byte
  // samples make exactly 48 and stay pending, a third makes 72 and qualifies.
  start(WriterProfile::high_compression(48));
  const TrackHandle big = add("big", 24);
  const TrackHandle small = add("small", 4);
  push(small, 1, 0);
  push(big, 1, 1);
  push(big, 2, 2);  // 48 bytes: not above the threshold
  ASSERT_TRUE(core_->process_events().ok());
  EXPECT_EQ(written(), 16u);
  push(big, 3, 3);  // 72 bytes
  // Crossing the threshold only marks the track for the next process_events. A sample pushed
  // before that call joins the same array, so all four times come out in one record.
  push(big, 4, 4);
  ASSERT_TRUE(core_->process_events().ok());
  Recording r = recording();
  EXPECT_EQ(r.kinds, "DA");
  EXPECT_EQ(r.samples_of(big).times, (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_TRUE(r.samples_of(small).times.empty()) << "only the track above the threshold";
  ASSERT_TRUE(core_->process_events().ok());
  EXPECT_EQ(recording().kinds, "DA") << "the request was handled once";
  // The count starts over once a track is written, so it takes three more samples, 72 bytes, to
  // cross again. Seven samples are then stored, in arrays of four and three.
  for (int64_t t = 5; t <= 7; ++t) push(big, t, 5);
  ASSERT_TRUE(core_->process_events().ok());
  r = recording();
  EXPECT_EQ(r.kinds, "DAA") << "the track crosses the threshold again";
  EXPECT_EQ(r.samples_of(big).times.size(), 7u);
  EXPECT_EQ(log_.flushes, 0u) << "process_events does not flush the sink";
}

TEST(WriterCoreStorage, StorageProfileWritesATrackPastEightMebibytes) {
  SinkLog log;
  auto core = make_core(logged_sink(log), storage_profile());
  const TrackHandle track = core->register_track(spec("gaze", "combined", 24)).value();
  const std::vector<uint8_t> sample = element(24, 7);
  const size_t to_threshold = kStorageFlushThreshold / 24;  // 349,525 samples: 8,388,600 bytes
  for (size_t i = 0; i < to_threshold; ++i) {
    ASSERT_TRUE(core->push_sample(track, static_cast<int64_t>(i), sample).ok());
  }
  ASSERT_TRUE(core->process_events().ok());
  EXPECT_EQ(log.bytes.size(), 16u);
  // One sample more brings the pending data from 8,388,600 to 8,388,624 bytes, past the threshold
  // of 8,388,608.
  ASSERT_TRUE(core->push_sample(track, static_cast<int64_t>(to_threshold), sample).ok());
  ASSERT_TRUE(core->process_events().ok());
  const Recording r = parse_recording(log.bytes);
  EXPECT_EQ(r.kinds, "DA");
  EXPECT_EQ(r.samples_of(track).times.size(), to_threshold + 1);
}

TEST_F(WriterCoreTest, RealtimeWritesOneBlockPerPass) {
  start(WriterProfile::realtime());
  const TrackHandle a = add("a", 4);
  const TrackHandle b = add("b", 8);
  push(a, 10, 1);
  push(b, 11, 2);
  push(a, 12, 3);
  // This profile has no size to wait for: a pass writes everything pending, from all tracks, into
  // a single block.
  ASSERT_TRUE(core_->process_events().ok());
  Recording r = recording();
  // ASSERT, because blocks[0] is read next and must exist.
  ASSERT_EQ(r.kinds, "DB");
  EXPECT_EQ(r.descriptors.size(), 2u);
  const testing::BlockRecord& block = r.blocks[0];
  ASSERT_EQ(block.keys.size(), 3u);
  // Every sample keeps its key, time and bytes; the tracks' order is free.
  for (size_t i = 0, at = 0; i < block.keys.size(); at += block.keys[i].size_of, ++i) {
    // The three times differ, so the time alone identifies a sample and gives its expected track
    // and fill: 10 and 12 belong to a, 11 to b. The offset grows by the size of each sample in
    // turn; if both a samples come first, they start at 0 and 4, and b's at 8.
    const int64_t time = block.times[i];
    const uint8_t fill = time == 10 ? 1 : time == 11 ? 2 : 3;
    EXPECT_TRUE(block.keys[i] == (time == 11 ? b : a)) << "sample at " << time;
    EXPECT_EQ(std::vector<uint8_t>(
                  block.data.begin() + static_cast<ptrdiff_t>(at),
                  block.data.begin() + static_cast<ptrdiff_t>(at + block.keys[i].size_of)),
              element(block.keys[i].size_of, fill));
  }

  ASSERT_TRUE(core_->process_events().ok());
  EXPECT_EQ(recording().kinds, "DB") << "nothing pending, nothing written";

  const TrackHandle c = add("c", 2);
  push(c, 20, 4);
  push(a, 21, 5);
  ASSERT_TRUE(core_->process_events().ok());
  r = recording();
  ASSERT_EQ(r.kinds, "DBDB");
  // The second D record holds c alone, so the count goes from 2 to 3 and not to 5.
  EXPECT_EQ(r.descriptors.size(), 3u) << "only the new track is described again";
  EXPECT_EQ(r.blocks[1].keys.size(), 2u);

  push(b, 30, 6);
  ASSERT_TRUE(core_->flush().ok());
  // The second flush has nothing to write but still flushes the sink. That gives the two flushes
  // counted below, and none of them comes from the process_events calls.
  ASSERT_TRUE(core_->flush().ok());
  EXPECT_EQ(recording().kinds, "DBDBB");
  EXPECT_EQ(log_.flushes, 2u);
}

// Every process_events lets the sink serve (a TCP server accepts and sends
// there), also when nothing is written; a broken sink is not asked to.
TEST_F(WriterCoreTest, ProcessEventsLetsTheSinkServeWhetherOrNotItWrites) {
  for (const WriterProfile profile : {storage_profile(), WriterProfile::realtime()}) {
    log_ = SinkLog{};
    start(profile);
    const size_t header = written();
    ASSERT_TRUE(core_->process_events().ok());
    ASSERT_TRUE(core_->process_events().ok());
    EXPECT_EQ(log_.serves, 2u);
    EXPECT_EQ(written(), header) << "nothing pending, nothing written";
    const TrackHandle a = add("a", 4);
    push(a, 1, 1);
    ASSERT_TRUE(core_->process_events().ok());
    EXPECT_EQ(log_.serves, 3u);
    // Makes the very next write fail. Under the storage profile that write belongs to the
    // descriptions, since nothing has gone out yet; under the realtime one they are already
    // written and it belongs to the block.
    log_.fail_write = log_.writes_seen;
    push(a, 2, 2);
    EXPECT_FALSE(core_->flush().ok());
    // The flush has already reported the broken sink. With nothing to write, process_events
    // returns ok instead of repeating the error, so a caller learns of the failure from flush or
    // close.
    EXPECT_TRUE(core_->process_events().ok()) << "nothing pending";
    EXPECT_EQ(log_.serves, 3u) << "a broken sink does not serve";
    // Runs before the next round clears log_, so whatever the destructor does to the sink cannot
    // disturb the new counts.
    core_.reset();
  }
}

TEST_F(WriterCoreTest, PayloadsGoOutAtOnceBehindTheDescriptions) {
  for (const WriterProfile profile : {storage_profile(), WriterProfile::realtime()}) {
    core_.reset();
    log_ = SinkLog{};
    start(profile);
    const TrackHandle track = add("label", 16);
    // This sample is pushed before the payload yet reaches the stream after it: write_record_now
    // writes the missing descriptions and the payload, and leaves pending samples alone.
    push(track, 40, 1);
    const std::vector<uint8_t> payload = {'a', 'b', 'c', 0};
    // Time 40 equals the sample's time, which is allowed.
    ASSERT_TRUE(core_->write_record_now(track, 40, 3, payload, false).ok());
    const Recording r = recording();
    ASSERT_EQ(r.kinds, "DP");
    const PayloadHeader& header = r.payloads[0].header;
    EXPECT_EQ(header.length, 4u);
    EXPECT_EQ(header.stored_length, 4u);
    EXPECT_EQ(header.compressed, 0);
    EXPECT_EQ(header.time, 40);
    EXPECT_TRUE(header.handle == track);
    EXPECT_EQ(header.index, 3);
    EXPECT_EQ(r.payloads[0].bytes, payload);
    // The last argument only sets the compressed mark in the header. The bytes are stored as
    // given, so compressing them is up to the caller.
    ASSERT_TRUE(core_->write_record_now(track, 41, 0, payload, true).ok());
    EXPECT_EQ(recording().kinds, "DPP") << "no description is written twice";
    EXPECT_EQ(recording().payloads[1].header.compressed, 1);
    EXPECT_EQ(recording().payloads[1].bytes, payload);
    ASSERT_TRUE(core_->close().ok());
    EXPECT_EQ(recording().kinds, profile.kind == WriterProfileKind::Realtime ? "DPPBE" : "DPPAE")
        << "the sample stayed pending until the end";
  }
}

TEST_F(WriterCoreTest, CloseWritesTheEndRecordAndClosesTheSink) {
  start(storage_profile());
  push(add("a", 4), 1, 1);
  ASSERT_TRUE(core_->close().ok());
  EXPECT_EQ(recording().kinds, "DAE");
  // The last two writes are the end record's kind byte and its zero length.
  const std::vector<size_t> tail(log_.write_sizes.end() - 2, log_.write_sizes.end());
  EXPECT_EQ(tail, (std::vector<size_t>{1, 4}));
  EXPECT_EQ(log_.flushes, 2u) << "the flush's own, then one after the end record";
  EXPECT_EQ(log_.closes, 1u);
  EXPECT_TRUE(core_->closed());
  // Using a closed core throws, where a failed write comes back as a Status.
  EXPECT_THROW((void)core_->flush(), InternalFault);
  core_.reset();
  // After a close, the destructor does not close the sink a second time.
  EXPECT_EQ(log_.closes, 1u);
}

TEST_F(WriterCoreTest, DestructorRunsTheFinalSequence) {
  start(storage_profile());
  push(add("a", 4), 1, 1);
  // Without a call to close, the destructor does the same work: it writes the pending samples and
  // the end record, then closes the sink.
  core_.reset();
  EXPECT_EQ(recording().kinds, "DAE");
  EXPECT_EQ(log_.closes, 1u);
}

TEST_F(WriterCoreTest, FailedWriteIsReportedByFlushAndClose) {
  start(storage_profile());
  push(add("a", 4), 1, 1);
  // Writes are counted from 0, so the number seen so far is the index of the next one.
  log_.fail_write = log_.writes_seen;  // the descriptions record's kind byte
  const Status flushed = core_->flush();
  ASSERT_FALSE(flushed.ok());
  EXPECT_TRUE(flushed.error().has_io_context());
  // Close writes no array and no end record after the failure, because a reader could not find its
  // place behind a half-written record. It still closes the sink and returns the earlier error.
  const Status closed = core_->close();
  ASSERT_FALSE(closed.ok());
  EXPECT_TRUE(closed.error().has_io_context()) << "the first failure is the one reported";
  EXPECT_EQ(written(), 16u) << "nothing is written behind a failed write";
  EXPECT_EQ(log_.closes, 1u) << "the sink is closed all the same";
}

TEST_F(WriterCoreTest, FailedSinkFlushOrCloseIsReported) {
  start(storage_profile());
  log_.fail_flush = true;
  // Nothing is pending here, so the sink's own flush is the only step that can fail.
  EXPECT_FALSE(core_->flush().ok());
  // This core is still open, so its destructor runs the final sequence into the log. Clearing the
  // log afterwards keeps that out of the second half and takes back fail_flush as well.
  core_.reset();
  log_ = SinkLog{};
  start(storage_profile());
  log_.fail_close = true;
  const Status closed = core_->close();
  ASSERT_FALSE(closed.ok());
  // The end record is already in the log when the sink fails to close, so a complete stream does
  // not by itself mean that close succeeded.
  EXPECT_EQ(recording().kinds, "E") << "every earlier step succeeded";
}

TEST(WriterCoreCreate, FailedHeaderFailsCreationAndClosesTheSink) {
  SinkLog log;
  // Fails the second of the header's writes, so creation stops partway through.
  log.fail_write = 1;
  Result<std::unique_ptr<WriterCore>> core =
      WriterCore::create(logged_sink(log), storage_profile(), dialect_word());
  ASSERT_FALSE(core.ok());
  EXPECT_TRUE(core.error().has_io_context());
  // The caller has given the sink away and gets no core back, so create has to close it itself.
  EXPECT_EQ(log.closes, 1u);
}

TEST(WriterCoreFile, RecordingReachesTheFileOnClose) {
  // Random names keep test runs that share the temporary directory apart.
  std::random_device random;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("tamsil-writer-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "out.tamsil").string();
  auto core = make_core(FileSink::create(path).value(), storage_profile());
  const TrackHandle track = core->register_track(spec("frame", "number", 4)).value();
  ASSERT_TRUE(core->push_sample(track, 3, element(4, 9)).ok());
  // The file is read only after the close, since until then data may still sit in the sink's
  // buffer.
  ASSERT_TRUE(core->close().ok());
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  in.close();  // Windows removes no file that is open
  const Recording r = parse_recording(bytes);
  EXPECT_EQ(r.header, stream_header_bytes());
  EXPECT_EQ(r.kinds, "DAE");
  EXPECT_EQ(r.samples_of(track).times, (std::vector<int64_t>{3}));
  std::filesystem::remove_all(dir);
}

TEST(WriterCoreFile, FullDiskIsReportedByClose) {
  // Linux offers /dev/full as a device whose writes fail for lack of space; on systems without it
  // the test is skipped.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The header waits in the file's buffer, so creation succeeds.
  auto core = make_core(FileSink::create("/dev/full").value(), storage_profile());
  const TrackHandle track = core->register_track(spec("frame", "number", 4)).value();
  ASSERT_TRUE(core->push_sample(track, 3, element(4, 9)).ok());
  // The whole recording is small enough to wait in the buffer, so the push succeeds and the
  // device's error first shows when close empties it.
  const Status closed = core->close();
  ASSERT_FALSE(closed.ok());
  // The operating system's reason is in the last entry of the error chain, so a caller can tell a
  // full disk from other failures.
  EXPECT_EQ(closed.error().chain().back().os_kind, OsErrorKind::NoSpace);
}

}  // namespace
}  // namespace tamsil
