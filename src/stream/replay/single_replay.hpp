// SingleReplay: the Replay over one byte source, either a complete source (a
// recording file) or the receive buffer of a network connection.
//
// A reading pass resumes behind the last consumed record (one header read and
// one skip), checks the stream header ("No stream header found." unless the
// first word carries "VRLN"), then reads record after record: it checks each
// record's framing, hands its items to the handler, and only then indexes it
// in the Inventory and moves the read state onto it. A record that fails
// anywhere is not indexed and the read state stays on the record before it.
//
// Only an unexpected end of data in the pass's own reads (inside the stream
// header, a record header or a body, or a skip past the end) ends a pass as
// the end of what is available: a file replay is then finished and never
// reads again, a network replay waits for its receive count to grow. Every
// other failure is returned: kind 0 ("Format wrong"), kind 6 and above
// ("Recording type unknown N"), unreadable frames ("Recording corrupt"), OS
// errors, and handler errors, even ones that themselves carry an unexpected
// end.
//
// Lengths read from the stream are outside input and are checked before they
// are used: a record's length must be exactly its fixed header plus the stored
// lengths that header gives (an end record's 0), else "Recording corrupt".
// A record whose frame is unreadable (kind 0 or 6 and above, or lengths that
// disagree) ends the readable part: every pass stops there with its error.
// A record whose frame is intact but whose body does not decode (a damaged
// compressed array, a length its stored bytes cannot hold, a description
// that does not decode) is skipped instead, once its bytes are all there:
// it is not indexed, the handler is told of it (ItemHandler::skipped, with
// its offset and what was wrong), and the pass goes on behind it. It is
// never read again.
//
// After a handler error the next pass reads that record again and hands on
// only the items the handler has not accepted yet, so no item of a record is
// handed twice for it. (A network payload item is announced again by every
// pass until its stored bytes have all arrived.)
//
// The replay owns its source (and the receiver), an Inventory, the arrays a
// reading pass decompresses records into (reused from record to record, so a
// pass allocates nothing per record once they have grown), a byte pool for
// the queries' scratch and a ChunkLru of at most 10000 decoded array records
// and compressed blocks and 64 MiB of decoded bytes for the queries.
//
// Queries over compressed blocks look only at the blocks whose time span
// meets their range and, where the reading pass noted a block's layout (the
// tracks it holds, block_layouts.hpp), only at those that hold an asked
// track, found from the track's list of blocks (track_blocks.hpp) rather
// than by looking at each block of the range. A count adds up the blocks
// whose stated span lies within the range from that list without looking at
// them, and a copy decodes each block once while the ChunkLru keeps it (the
// times of a block of one instant not at all). A copy of one track keeps
// only that track's samples of the blocks it decodes, in one slice per
// kSliceBlocks blocks of the track's list, as long as a block holds at most
// kSliceBlockBytes of the track's times and data; other copies keep the
// blocks whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "stream/buffer_pool.hpp"
#include "stream/byte_source.hpp"
#include "stream/format/compressed_array.hpp"
#include "stream/format/record_header.hpp"
#include "stream/replay/block_keys.hpp"
#include "stream/replay/chunk_lru.hpp"
#include "stream/replay/inventory.hpp"
#include "stream/replay/replay.hpp"
#include "stream/transport/receiver.hpp"

namespace tamsil {

class SingleReplay final : public Replay {
 public:
  // Opens the recording file at `path`: the OS error when it cannot be
  // opened or is not a regular file.
  static Result<std::unique_ptr<SingleReplay>> open(std::string_view path);
  // A replay over a complete source (a file, bytes in memory), read to its
  // end once. The source is positioned at 0 first: "I/O error" with the
  // cause when that fails.
  static Result<std::unique_ptr<SingleReplay>> from_source(std::unique_ptr<ByteSource> source);
  // A replay over the bytes `receiver` receives. Every pass first performs
  // one receive step, and reads only when the receive count has grown since
  // the last pass that reached the end of the received bytes.
  static std::unique_ptr<SingleReplay> from_receiver(std::unique_ptr<Receiver> receiver);

  ~SingleReplay() override;

  void find_descriptors(std::optional<std::string_view> cls, std::optional<std::string_view> prop,
                        std::optional<uint64_t> entity_id, uint64_t user,
                        std::vector<TrackHandle>& out) const override;
  std::vector<TrackHandle> descriptor_handles() const override;
  TimeSpan time_range() const override { return inventory_.span(); }
  // A network replay performs a receive step first (its error is returned).
  // A stream too short for the header gives the absent value.
  Result<std::optional<StreamHeader>> header() override;
  std::optional<DescriptorInfo> descriptor_info(TrackHandle handle) const override;
  // Array records, and blocks with a known layout, that lie wholly inside
  // the range count without loading.
  Result<uint32_t> count_in_range(std::span<const TrackHandle> handles, TimeRange range) override;
  // Samples come grouped: those of array records handle by handle (in the
  // order given) and record by record, then those of compressed blocks in
  // stream order. Unless out_handles and out_times are equally long and
  // out_bytes holds that many elements of the first handle's size_of,
  // "Mismatching parameters"; a size_of of 0 is an internal fault. On an error
  // the samples already written stay in the outputs.
  Result<uint64_t> query_range(std::span<const TrackHandle> handles, TimeRange range,
                               std::span<TrackHandle> out_handles, std::span<int64_t> out_times,
                               std::span<uint8_t> out_bytes) override;
  // The payload with that handle, time, index and occurrence; "No payload
  // header found for query." when there is none.
  Result<uint64_t> read_payload(TrackHandle handle, int64_t time, uint8_t index,
                                uint32_t occurrence, std::span<uint8_t> destination) override;
  // The length in that payload's header; the same error as read_payload
  // when there is none.
  Result<uint64_t> payload_length(TrackHandle handle, int64_t time, uint8_t index,
                                  uint32_t occurrence) const override;
  uint32_t payload_count(TrackHandle handle, int64_t time, uint8_t index) const override {
    return inventory_.payload_count(handle, time, index);
  }
  void prefetch_payload(TrackHandle handle, int64_t time, uint8_t index) const override {
    inventory_.prefetch_payload(handle, time, index);
  }
  Status read_incremental(ItemHandler* handler) override;

  const Inventory& inventory() const { return inventory_; }
  // How many times a query has read a compressed block's arrays from the
  // source (a block held in the ChunkLru with what the query needs counts
  // nothing).
  uint64_t blocks_decoded() const { return blocks_decoded_; }
  // How many compressed blocks a query has looked at one by one (decoded,
  // or taken from the ChunkLru or a slice); blocks a count adds up from a
  // track's list of blocks count nothing.
  uint64_t blocks_examined() const { return blocks_examined_; }
  // How many times a query has decompressed an array record's times (a
  // record held in the ChunkLru with its times counts nothing).
  uint64_t chunk_times_decoded() const { return chunk_times_decoded_; }
  const ChunkLru& chunk_cache() const { return chunk_lru_; }
  // The keys of the last block a reading pass read, and how many blocks'
  // keys it decompressed.
  const BlockKeys& block_keys() const { return block_keys_; }
  // Whether a replay over a complete source has reached its end.
  bool finished() const { return finished_; }

 private:
  // Where the next pass resumes inside a record whose items a handler refused.
  struct Resume {
    bool active = false;
    uint64_t record = 0;    // the record header's offset
    uint64_t accepted = 0;  // items of it the handler has accepted
  };

  SingleReplay(std::unique_ptr<Receiver> receiver, std::unique_ptr<ByteSource> source);

  // One pass; success means it ran to the end of the available data.
  Status pass(ItemHandler* handler);
  // Reads records until one cannot be read, and returns why.
  Status walk(ItemHandler* handler);
  Status skip_consumed();
  // Moves behind the damaged record that starts at `start` and tells the
  // handler; an error when its bytes have not all arrived.
  Status skip_damaged(uint64_t start, const RecordHeader& record, Error damage,
                      ItemHandler* handler);
  Status read_stream_header();
  Status read_record(const RecordHeader& record, ItemHandler* handler);
  Status read_array(const RecordHeader& record, ItemHandler* handler);
  Status read_descriptors(const RecordHeader& record, ItemHandler* handler);
  Status read_payload_record(const RecordHeader& record, ItemHandler* handler);
  Status read_block(const RecordHeader& record, ItemHandler* handler);

  // The decoded record from the ChunkLru, with its times and, when
  // `with_data`, its data; what it lacks is loaded, and a miss inserted.
  Result<const DecodedChunk*> decoded_chunk(const ChunkEntry& entry, bool with_data);
  // Which arrays of a block a query needs: its times alone, with its keys,
  // with its data, all three, or its data alone (a block of one instant).
  enum class BlockArrays { Times, Keys, Data, All, DataAlone };
  // Block `index` of the inventory from the ChunkLru, with at least the
  // arrays named decoded (each loaded only once while the entry stays).
  Result<const DecodedChunk*> decoded_block(size_t index, BlockArrays arrays);

  // The samples of `handle` in block `index` that lie in `range`; the block
  // has a layout and holds `held` of them.
  Result<uint32_t> count_in_block(const TrackHandle& handle, size_t index, uint32_t held,
                                  TimeRange range);

  // Blocks per slice, and the most bytes of times and data of the track a
  // block may hold to be sliced.
  static constexpr size_t kSliceBlocks = 64;
  static constexpr uint64_t kSliceBlockBytes = 16 << 10;
  // The samples of one track in one block, in block order.
  struct TrackSamples {
    std::span<const int64_t> times;
    std::span<const uint8_t> data;
  };
  // Where a query last found a slice: valid until the next ChunkLru insert.
  struct SliceHint {
    const DecodedChunk* slice = nullptr;
    uint64_t group = 0;  // position in the track's list / kSliceBlocks
  };
  // The `held` samples of elements of `size_of` bytes of the block in slot
  // `slot` of a slice that holds it.
  static TrackSamples slice_samples(const DecodedChunk& slice, size_t slot, uint32_t held,
                                    size_t size_of) {
    const size_t at = slice.block_first[slot];
    return TrackSamples{std::span<const int64_t>(slice.times).subspan(at, held),
                        std::span<const uint8_t>(slice.data).subspan(at * size_of, held * size_of)};
  }
  // The `held` samples of `handle` in the block at `position` of its list of
  // blocks, from the track's slice of that part of the list; the block is
  // decoded, and its samples added to the slice, when the slice lacks them.
  // Valid until the next ChunkLru insert.
  Result<TrackSamples> sliced_block(const TrackHandle& handle, const BlockList& list,
                                    uint64_t position, uint32_t held, SliceHint& hint);

  // Declared first: the source of a network replay reads its buffer.
  std::unique_ptr<Receiver> receiver_;
  std::unique_ptr<ByteSource> source_;
  Inventory inventory_;
  bool finished_ = false;
  uint64_t receives_seen_ = 0;
  bool handler_failed_ = false;
  // Whether the record being read has passed its framing checks, so that a
  // failure from here on is damage to its body.
  bool frame_intact_ = false;
  Resume resume_;
  BufferPool<uint8_t> byte_pool_;
  // The arrays a reading pass decompresses each array record and block into.
  ReadScratch scratch_;
  // The keys and runs of the last block read.
  BlockKeys block_keys_;
  // The arrays a query decodes a block into when it keeps only a slice.
  ReadScratch query_scratch_;
  uint64_t blocks_decoded_ = 0;
  uint64_t blocks_examined_ = 0;
  uint64_t chunk_times_decoded_ = 0;
  ChunkLru chunk_lru_{kChunkLruCapacity, kChunkLruBytes};
};

}  // namespace tamsil
