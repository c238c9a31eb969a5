// WriterCore: the stream-level writer beneath every recorder.
//
// It owns the byte sink, writes the stream header on creation, numbers the
// tracks 1, 2, 3 ... (a handle is {size_of, 0, 0, id}), queues their
// descriptions, and keeps every track's samples pending until its profile
// (writer_profile.hpp) writes them:
//  - HighCompression: flush() and close() write the pending descriptions and
//    one array record per track with samples; a track whose pending data
//    exceeds the threshold is queued (once) for the next process_events,
//    which then writes that track alone. With nothing queued, process_events
//    writes nothing at all.
//  - Realtime: every process_events writes the pending descriptions and all
//    pending samples as compressed blocks (split to stay readable).
// Under either profile process_events then lets the sink serve (ByteSink::
// serve): a TCP server accepts a waiting client and sends it what it has not
// been sent, also when nothing new was written.
// Descriptions always reach the sink ahead of any record of their tracks.
//
// Time stamps: a track's samples and payload records never go back in time.
// A sample or payload whose time is earlier than the latest time stored on
// its track (pending or already written) is refused with "Time stamp T is
// earlier than L, the latest time already stored on this track" and nothing
// is stored; an equal time is accepted.
//
// Failures: an operation returns its first error. A failed registration or
// push changes nothing; descriptions and samples whose write failed stay
// pending, except a realtime pass's samples, which are gone once their block
// was tried. Since a sink refuses everything after its first failure, a
// writer whose sink failed can report but not recover.
//
// close() ends the stream: the final flush, the end record 05 00 00 00 00
// (a 1-byte and a 4-byte write), a sink flush and the sink's close, each
// tried even after an earlier one failed; it returns the first failure. A
// core that is destroyed without close() runs the same sequence and drops its
// result. Using a core after close() is an internal fault.
//
// Storing a sample allocates only when the track's pending vectors grow
// beyond their earlier size: they keep their capacity when written out.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "common/result.hpp"
#include "core/track_writer.hpp"
#include "core/writer_profile.hpp"
#include "platform/pages.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_sink.hpp"
#include "stream/format/descriptor.hpp"

namespace tamsil {

enum class WriterEventKind : uint32_t {
  FlushTrack = 0,  // write this track's pending samples
  FlushAll = 1,    // write every track's pending samples (handle all zero)
};

struct WriterEvent {
  WriterEventKind kind;
  TrackHandle handle;
};

class WriterCore final : public TrackWriter {
 public:
  static constexpr size_t kReservedQueueEntries = 1024;

  // Writes the stream header ("VRLN" 2.0.0, then `application_word`) into
  // `sink` and returns the core; when the header cannot be written, the sink
  // is closed and the error returned.
  static Result<std::unique_ptr<WriterCore>> create(std::unique_ptr<ByteSink> sink,
                                                    WriterProfile profile,
                                                    uint64_t application_word);

  ~WriterCore() override;
  WriterCore(const WriterCore&) = delete;
  WriterCore& operator=(const WriterCore&) = delete;

  Result<TrackHandle> register_track(const DescriptorSpec& spec) override;
  Status process_events() override;
  // "Pending data not found" for a handle this core did not hand out,
  // "Mismatching parameters." for a sample that is not handle.size_of bytes,
  // then the time stamp's refusal. Defined here: it is the path of every
  // recorded sample.
  Status push_sample(TrackHandle handle, int64_t time, std::span<const uint8_t> bytes) override {
    // push_samples for one time, with its checks in the same order.
    check_open();
    PendingTrack* track = find(handle);
    if (track == nullptr) return pending_data_not_found();
    if (bytes.size() != handle.size_of) return mismatching_parameters();
    if (time < track->last_time) return time_went_back(time, track->last_time);
    // Room for both first, so that a failed allocation stores nothing.
    track->times.reserve_more(1);
    track->data.reserve_more(bytes.size());
    track->times.push_back(time);
    track->data.append(bytes);
    track->last_time = time;
    note_growth(*track);
    return ok_status();
  }
  // As push_sample for each time in order, all or nothing; no times store
  // nothing.
  Status push_samples(TrackHandle handle, std::span<const int64_t> times,
                      std::span<const uint8_t> data) override;
  // "Pending data not found" for a handle this core did not hand out.
  Status write_record_now(TrackHandle handle, int64_t time, uint8_t index,
                          std::span<const uint8_t> bytes, bool compress) override;
  Status flush() override;
  Status close();

  const WriterProfile& profile() const { return profile_; }
  bool closed() const { return closed_; }

 private:
  // The pending samples of one track: times in push order, elements back to
  // back in the same order.
  struct PendingTrack {
    TrackHandle handle;
    platform::PagedVector<int64_t> times;
    platform::PagedVector<uint8_t> data;
    // The latest time stored on the track, kept across flushes.
    int64_t last_time = std::numeric_limits<int64_t>::min();
    bool flush_queued = false;  // a FlushTrack for it waits in the queue
  };

  WriterCore(std::unique_ptr<ByteSink> sink, WriterProfile profile);

  // The refusals of push_sample, made out of line.
  static Error pending_data_not_found();
  static Error mismatching_parameters();
  static Error time_went_back(int64_t time, int64_t last);

  // The track of `handle`, or null when no track has exactly this handle.
  PendingTrack* find(TrackHandle handle) {
    if (handle.id == 0 || handle.id > tracks_.size()) return nullptr;
    PendingTrack& track = tracks_[handle.id - 1];
    return track.handle == handle ? &track : nullptr;
  }
  // The refusal of a sample or payload at `time` on `track`, if it is one.
  Status check_time(const PendingTrack& track, int64_t time) const;
  // Appends the samples, which the caller has checked, and queues the track's
  // flush when it passes the threshold.
  void append(PendingTrack& track, std::span<const int64_t> times, std::span<const uint8_t> data);
  // Queues the track's flush (once) when its pending data passed the
  // threshold of a HighCompression profile.
  void note_growth(PendingTrack& track) {
    if (profile_.kind == WriterProfileKind::HighCompression && !track.flush_queued &&
        track.data.size() > profile_.threshold) {
      queue_flush(track);
    }
  }
  void queue_flush(PendingTrack& track);
  Status write_descriptions();
  Status write_track(PendingTrack& track);
  Status handle_event(const WriterEvent& event);
  Status process_queued_events();
  Status write_realtime_block();
  Status run_events();
  Status flush_all();
  void check_open() const { TAMSIL_CHECK(!closed_, "writer core used after close"); }

  WriterProfile profile_;
  BufferPool<uint8_t> byte_pool_;  // the record writers' scratch and the block's data
  BufferPool<TrackHandle> key_pool_;
  BufferPool<int64_t> time_pool_;
  // Track id i lives at tracks_[i - 1], so a handle finds its samples without
  // hashing; the walks of a flush go in registration order.
  std::vector<PendingTrack> tracks_;
  std::vector<DescriptorRecord> pending_descriptors_;
  std::vector<WriterEvent> events_;
  std::vector<WriterEvent> processing_;  // the queue taken out by process_events
  std::unique_ptr<ByteSink> sink_;
  uint32_t next_track_id_ = 1;
  bool closed_ = false;
};

}  // namespace tamsil
