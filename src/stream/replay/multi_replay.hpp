// MultiReplay: several recordings shown as one Replay, such as a recording
// and its companion file, or files stacked in a list.
//
// Every source numbers its tracks on its own, so two sources may use one
// handle for different tracks. The merged replay hands out handles of its
// own, "ours" handles: {size_of of the original, 0, 0, id}, with ids from 0
// in the order the descriptions arrive, one counter for all sources. Items
// flow to the caller's handler with ours handles; queries with ours handles
// reach the owning source with its original ones.
//
// - One track across sources: a description equal to one of an earlier
//   source in class, prop, entity, user, element size and well-known type
//   continues that earlier track (the sessions split into several files).
//   It gets an ours handle of its own, so its items reach the caller apart
//   (the channel caches keep such tracks under one key), with
//   continues_track set; but find_descriptors lists only the first track's
//   handle, and the queries over that handle (count_in_range, query_range,
//   read_payload, payload_length, payload_count) cover every continuing
//   track too, source by source in list order (the occurrences of a payload
//   key count on from one source into the next). Identical descriptions within one source stay
//   separate tracks.
// - read_incremental reads the sources one after the other, in list order;
//   the first error (of a source or of the caller's handler) ends the call
//   and is returned, and the sources after it are not read in that call. A
//   description handed again (after a handler error, or a track described
//   twice) keeps the ours handle it got first. Data and payload items whose
//   handle their source never described are skipped, so they do not block
//   the rest of the recording. Without a handler the descriptions still get
//   their ours handles, and data and payload items are dropped. A damaged
//   record a source skipped reaches the caller's handler too, its report put
//   behind the number of the source (from 0) that held it.
// - The queries ask the sources in list order and concatenate their answers:
//   query_range fills the outputs source by source without gaps and stops
//   asking once they are full. Handles this replay never handed out select
//   nothing.
// - header() is the first source's; with no source, "No recording present".
//   source_headers() asks every source in list order (a merged source gives
//   all of its own), also with no source "No recording present".
// - time_range() spans the sources' spans; with no source (or none with
//   timed records) it is that of an empty recording.
//
// The replay owns its sources and serves one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stream/replay/replay.hpp"
#include "stream/track_handle.hpp"

namespace tamsil {

class MultiReplay final : public Replay {
 public:
  explicit MultiReplay(std::vector<std::unique_ptr<Replay>> sources);
  // One file replay per path, in order; the first file that cannot be opened
  // ends it with its error, closing the files opened before.
  static Result<std::unique_ptr<MultiReplay>> open(std::span<const std::string> paths);

  void find_descriptors(std::optional<std::string_view> cls, std::optional<std::string_view> prop,
                        std::optional<uint64_t> entity_id, uint64_t user,
                        std::vector<TrackHandle>& out) const override;
  // Every ours handle, in the order they were handed out.
  std::vector<TrackHandle> descriptor_handles() const override;
  TimeSpan time_range() const override;
  Result<std::optional<StreamHeader>> header() override;
  Result<std::vector<std::optional<StreamHeader>>> source_headers() override;
  std::optional<DescriptorInfo> descriptor_info(TrackHandle handle) const override;
  Result<uint32_t> count_in_range(std::span<const TrackHandle> handles, TimeRange range) override;
  // Unless out_handles and out_times are equally long and out_bytes holds
  // that many elements of the first handle's size_of, "Mismatching
  // parameters"; a size_of of 0 is an internal fault.
  Result<uint64_t> query_range(std::span<const TrackHandle> handles, TimeRange range,
                               std::span<TrackHandle> out_handles, std::span<int64_t> out_times,
                               std::span<uint8_t> out_bytes) override;
  // "When querying payload, could not map ours to index" for a handle this
  // replay never handed out; otherwise the owning source's answer.
  Result<uint64_t> read_payload(TrackHandle handle, int64_t time, uint8_t index,
                                uint32_t occurrence, std::span<uint8_t> destination) override;
  // The same mapping, then the owning source's answer.
  Result<uint64_t> payload_length(TrackHandle handle, int64_t time, uint8_t index,
                                  uint32_t occurrence) const override;
  // The sum over the handle's group; 0 for a handle never handed out.
  uint32_t payload_count(TrackHandle handle, int64_t time, uint8_t index) const override;
  Status read_incremental(ItemHandler* handler) override;

  size_t source_count() const { return sources_.size(); }
  Replay& source(size_t index);

 private:
  class Remap;

  // What an ours handle stands for.
  struct Origin {
    size_t source = 0;
    TrackHandle original{};
    TrackHandle ours{};
    uint32_t first = 0;               // the id of the track this one continues, else its own
    std::vector<uint32_t> continued;  // of a first track: the ids that continue it, in order
  };
  using HandleMap = std::unordered_map<TrackHandle, TrackHandle, TrackHandleHash>;

  // What makes two descriptions one track.
  struct TrackKey {
    std::string cls;
    std::string prop;
    uint64_t entity_id = 0;
    uint64_t user = 0;
    uint16_t size_of = 0;
    uint32_t well_known_type = 0;
    bool operator==(const TrackKey&) const = default;
  };
  struct TrackKeyHash {
    size_t operator()(const TrackKey& key) const;
  };

  // The origin of an ours handle; null for one never handed out.
  const Origin* origin_of(const TrackHandle& ours) const;
  // The ours handle of a description from `source`, handed out on first sight.
  TrackHandle ours_for(size_t source, const DescriptorItem& description);
  // Whether the ours handle continues a track of an earlier source.
  bool continues(const TrackHandle& ours) const;
  // Fills handle_scratch_ with the original handles of `source` among
  // `handles`, a first track standing for its continuations too.
  void originals_of(size_t source, std::span<const TrackHandle> handles);
  // The track of `origin`'s group that holds the payload, and the
  // payload's occurrence in that track; `origin` itself with the occurrence
  // asked for when none does, so that its source reports the miss.
  struct PayloadHolder {
    const Origin* origin;
    uint32_t occurrence;
  };
  uint32_t own_payload_count(const Origin& origin, int64_t time, uint8_t index) const;
  PayloadHolder payload_holder(const Origin& origin, int64_t time, uint8_t index,
                               uint32_t occurrence) const;

  std::vector<TrackHandle> handle_scratch_;
  std::vector<std::unique_ptr<Replay>> sources_;
  // Indexed by ours id: ours -> (source, original).
  std::vector<Origin> origins_;
  // Per source: original -> ours.
  std::vector<HandleMap> original_to_ours_;
  // The first track of each description.
  std::unordered_map<TrackKey, uint32_t, TrackKeyHash> first_of_;
};

}  // namespace tamsil
