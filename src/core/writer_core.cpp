/*
 * Buffers samples per track in memory and turns them into records on the sink. Pushing appends to
 * a track's vectors; process_events(), flush() and close() write them through run_events(), which
 * picks one pass over all tracks (Realtime) or the event queue (HighCompression).
 * write_record_now() skips the buffers and writes at once. Both routes call write_descriptions()
 * ahead of their records and share last_time per track, so the time check covers pending and
 * written data alike.
 */
#include "core/writer_core.hpp"

#include <algorithm>

#include "common/str_cat.hpp"
#include "stream/format/array_record.hpp"
#include "stream/format/compressed_block.hpp"
#include "stream/format/descriptors_record.hpp"
#include "stream/format/format_id.hpp"
#include "stream/format/payload_record.hpp"
#include "stream/format/record_header.hpp"
#include "stream/messages.hpp"

namespace tamsil {

namespace {

constexpr std::string_view kPendingDataNotFound = "Pending data not found";

// Keeps the first failure of a sequence of steps that all run.
void keep_first(Status& first, Status next) {
  if (first.ok() && !next.ok()) first = std::move(next);
}

}  // namespace

Result<std::unique_ptr<WriterCore>> WriterCore::create(std::unique_ptr<ByteSink> sink,
                                                       WriterProfile profile,
                                                       uint64_t application_word) {
  TAMSIL_CHECK(sink != nullptr, "writer core without a sink");
  // Written before the core exists, so a constructed core always has its header behind it and the
  // constructor has nothing to report.
  Status header = write_stream_header(*sink, application_word);
  if (!header.ok()) {
    Status ignored = sink->close();
    (void)ignored;
    return std::move(header).error();
  }
  // The constructor is private, out of reach of std::make_unique, hence the plain new.
  return std::unique_ptr<WriterCore>(new WriterCore(std::move(sink), profile));
}

WriterCore::WriterCore(std::unique_ptr<ByteSink> sink, WriterProfile profile)
    : profile_(profile), sink_(std::move(sink)) {
  pending_descriptors_.reserve(kReservedQueueEntries);
  events_.reserve(kReservedQueueEntries);
  processing_.reserve(kReservedQueueEntries);
}

WriterCore::~WriterCore() {
  // After an explicit close() a second one would trip check_open().
  if (closed_) return;
  try {
    Status ignored = close();
    (void)ignored;
  } catch (...) {
    // A destructor reports nothing; close() is where failures are seen.
  }
}

Error WriterCore::pending_data_not_found() {
  return Error::message(std::string(kPendingDataNotFound));
}

Error WriterCore::mismatching_parameters() {
  return Error::message(std::string(kMismatchingParameters));
}

Error WriterCore::time_went_back(int64_t time, int64_t last) {
  return Error::message(cat("Time stamp ", time, " is earlier than ", last,
                            ", the latest time already stored on this track"));
}

Result<TrackHandle> WriterCore::register_track(const DescriptorSpec& spec) {
  check_open();
  // The 32-bit counter wraps to 0 after id 4294967295, and 0 is the id find() refuses.
  TAMSIL_CHECK(next_track_id_ != 0, "writer core: track ids exhausted");
  // A refused spec returns here, before the id is used up: the next registration gets the same
  // number.
  DescriptorRecord record = TAMSIL_TRY(DescriptorRecord::from_spec(spec, next_track_id_));
  pending_descriptors_.push_back(record);
  // Must grow by one per id, since find() reads tracks_[id - 1]. Growth can move the existing
  // tracks, so a PendingTrack pointer must not be kept across a registration.
  tracks_.emplace_back().handle = record.handle;
  ++next_track_id_;
  return record.handle;
}

Status WriterCore::check_time(const PendingTrack& track, int64_t time) const {
  // A new track starts at the smallest int64_t, so its first time passes whatever it is.
  if (time < track.last_time) return time_went_back(time, track.last_time);
  return ok_status();
}

void WriterCore::append(PendingTrack& track, std::span<const int64_t> times,
                        std::span<const uint8_t> data) {
  // Room for both first, so that a failed allocation stores nothing.
  track.times.reserve_more(times.size());
  track.data.reserve_more(data.size());
  track.times.append(times);
  track.data.append(data);
  // Needs at least one time; push_samples() returns earlier for an empty span.
  track.last_time = times.back();
  note_growth(track);
}

void WriterCore::queue_flush(PendingTrack& track) {
  // The event carries the handle, not a pointer, because tracks_ may reallocate before the queue
  // is handled.
  events_.push_back(WriterEvent{WriterEventKind::FlushTrack, track.handle});
  track.flush_queued = true;
}

Status WriterCore::push_samples(TrackHandle handle, std::span<const int64_t> times,
                                std::span<const uint8_t> data) {
  check_open();
  PendingTrack* track = find(handle);
  if (track == nullptr) return pending_data_not_found();
  // An unknown handle is refused even without times, but data passed along with no times is not
  // looked at.
  if (times.empty()) return ok_status();
  // With size_of 12, three times need exactly 36 bytes.
  if (data.size() != times.size() * handle.size_of) {
    return mismatching_parameters();
  }
  // Comparing the first time is enough here: the sortedness check below covers the rest of the
  // batch.
  TAMSIL_TRY(check_time(*track, times.front()));
  // Finds the first time smaller than its predecessor. For 5, 9, 7 it points at 7, and the error
  // reports 7 as earlier than 9. It never points at the first element of a non-empty span, so back
  // - 1 is valid.
  const auto back = std::is_sorted_until(times.begin(), times.end());
  if (back != times.end()) return time_went_back(*back, *(back - 1));
  append(*track, times, data);
  return ok_status();
}

Status WriterCore::write_descriptions() {
  if (pending_descriptors_.empty()) return ok_status();
  TAMSIL_TRY(write_descriptors_record(*sink_, byte_pool_, pending_descriptors_));
  pending_descriptors_.clear();
  return ok_status();
}

Status WriterCore::write_track(PendingTrack& track) {
  // A track already written by its own FlushTrack, with no samples since, adds no empty record on
  // a later FlushAll.
  if (track.times.empty()) return ok_status();
  TAMSIL_TRY(
      write_array_record(*sink_, byte_pool_, track.handle, track.data.span(), track.times.span()));
  track.times.clear();
  track.data.clear();
  return ok_status();
}

Status WriterCore::handle_event(const WriterEvent& event) {
  // Repeated per event but cheap: once the first event has written the list, the call returns at
  // once.
  TAMSIL_TRY(write_descriptions());
  switch (event.kind) {
    case WriterEventKind::FlushTrack: {
      PendingTrack* track = find(event.handle);
      if (track == nullptr) return pending_data_not_found();
      return write_track(*track);
    }
    case WriterEventKind::FlushAll:
      // Stops at the first failing track; that one and those after it keep their samples.
      for (PendingTrack& track : tracks_) TAMSIL_TRY(write_track(track));
      return ok_status();
  }
  internal_fault("writer core: unknown event");
}

Status WriterCore::process_queued_events() {
  if (events_.empty()) return ok_status();
  // The queue is taken out whole: events queued while it is handled wait for
  // the next pass, and after a failure the rest of this one is dropped.
  std::swap(events_, processing_);
  Status status = ok_status();
  for (const WriterEvent& event : processing_) {
    status = handle_event(event);
    if (!status.ok()) break;
  }
  // Walks the whole list, including events after a failed one. A flag left true would keep
  // note_growth() from queuing that track again.
  for (const WriterEvent& event : processing_) {
    if (event.kind != WriterEventKind::FlushTrack) continue;
    // Handled or dropped, the request is gone; a track still above the
    // threshold is queued again by its next sample.
    if (PendingTrack* track = find(event.handle)) track->flush_queued = false;
  }
  // Leaves an empty vector with its capacity for the next swap to hand to events_.
  processing_.clear();
  return status;
}

Status WriterCore::write_realtime_block() {
  TAMSIL_TRY(write_descriptions());
  size_t count = 0;
  size_t bytes = 0;
  for (const PendingTrack& track : tracks_) {
    count += track.times.size();
    bytes += track.data.size();
  }
  if (count == 0) return ok_status();
  // The three vectors run in parallel, grouped by track in registration order. Two samples of a
  // 4-byte track 1 and one of an 8-byte track 2 give keys 1, 1, 2, three times and 16 data bytes.
  // Times ascend within a track, not across tracks.
  PooledVector<TrackHandle> keys = key_pool_.take(0);
  PooledVector<int64_t> times = time_pool_.take(0);
  PooledVector<uint8_t> data = byte_pool_.take(0);
  keys.reserve(count);
  times.reserve(count);
  data.reserve(bytes);
  for (PendingTrack& track : tracks_) {
    keys.insert(keys.end(), track.times.size(), track.handle);
    times.insert(times.end(), track.times.begin(), track.times.end());
    data.insert(data.end(), track.data.begin(), track.data.end());
    track.times.clear();
    track.data.clear();
  }
  // On failure the vectors (and with them this pass's samples) are dropped.
  TAMSIL_TRY(write_compressed_blocks(*sink_, byte_pool_, keys, times, data));
  keys.clear();
  times.clear();
  data.clear();
  key_pool_.give_back(std::move(keys));
  time_pool_.give_back(std::move(times));
  byte_pool_.give_back(std::move(data));
  return ok_status();
}

Status WriterCore::run_events() {
  if (profile_.kind == WriterProfileKind::Realtime) return write_realtime_block();
  return process_queued_events();
}

Status WriterCore::process_events() {
  check_open();
  // An error here returns before the sink gets to serve.
  TAMSIL_TRY(run_events());
  return sink_->serve();
}

Status WriterCore::write_record_now(TrackHandle handle, int64_t time, uint8_t index,
                                    std::span<const uint8_t> bytes, bool compress) {
  check_open();
  PendingTrack* track = find(handle);
  if (track == nullptr) return pending_data_not_found();
  // Pending samples count too: with a sample at 10 still waiting, a payload at 9 is refused. An
  // accepted payload can reach the sink ahead of older samples of its track that are still
  // pending.
  TAMSIL_TRY(check_time(*track, time));
  TAMSIL_TRY(write_descriptions());
  TAMSIL_TRY(write_payload_record(*sink_, byte_pool_, bytes, handle, time, index, compress));
  // Set after the write, so a failed payload does not move the track's time forward.
  track->last_time = time;
  return ok_status();
}

// Has no check_open() of its own, because close() calls it with closed_ already set.
Status WriterCore::flush_all() {
  // FlushAll goes behind any FlushTrack already waiting; those tracks are then empty when it
  // reaches them. Realtime needs no event, as its pass takes all tracks anyway.
  if (profile_.kind == WriterProfileKind::HighCompression) {
    events_.push_back(WriterEvent{WriterEventKind::FlushAll, TrackHandle{}});
  }
  TAMSIL_TRY(run_events());
  return sink_->flush();
}

Status WriterCore::flush() {
  check_open();
  return flush_all();
}

Status WriterCore::close() {
  check_open();
  // Set before the steps, so that the destructor does not repeat them if one throws.
  closed_ = true;
  Status first = flush_all();
  keep_first(first, write_end_record(*sink_));
  // The flush inside flush_all() came before the end record; this one covers it.
  keep_first(first, sink_->flush());
  keep_first(first, sink_->close());
  return first;
}

}  // namespace tamsil
