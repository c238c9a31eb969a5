/*
 * Walks one recording, from a file or a live receiver, record by record: the frame is checked, the
 * items go to the handler, and only then is the record entered in inventory_. read_incremental
 * runs pass, which turns the end of the available data into success, around walk, which loops over
 * the records. Each walk finds its place from the inventory's read state, so the source's position
 * need not survive between calls. frame_intact_ separates a damaged body, which is passed over,
 * from a broken frame, which ends the pass; resume_ holds how far the handler got in a record it
 * refused.
 */
#include "stream/replay/single_replay.hpp"

#include <algorithm>

#include "common/str_cat.hpp"
#include "stream/format/format_id.hpp"
#include "stream/io/file_source.hpp"
#include "stream/io_context.hpp"
#include "stream/messages.hpp"
#include "stream/replay/descriptors_entry.hpp"
#include "stream/transport/receive_buffer.hpp"

namespace tamsil {

namespace {

Error corrupt() { return Error::message(std::string(kRecordingCorrupt)); }

// A record's length must hold its fixed header before that header is read...
Status check_holds_header(const RecordHeader& record, size_t header_size) {
  if (record.length < header_size) return corrupt();
  return ok_status();
}

// ... and must then be exactly the header plus the stored bytes it announces.
Status check_body_length(const RecordHeader& record, size_t header_size, uint64_t stored) {
  // A payload record with its 26-byte header and 100 stored bytes must state 126. Otherwise the
  // readers, which go by the stored length, and skip_consumed, which goes by record.length, would
  // disagree on where the next record starts.
  if (uint64_t{record.length} != header_size + stored) return corrupt();
  return ok_status();
}

// Passes the items of one record on to the caller's handler, except the
// first `skip`, which an earlier pass has handed already; counts the items
// accepted (the skipped ones included) and notes a refusal.
class RecordHandler final : public ItemHandler {
 public:
  RecordHandler(ItemHandler& outer, uint64_t skip) : outer_(outer), skip_(skip) {}

  Status handle(const ReplayItem& item) override {
    if (accepted_ < skip_) {
      ++accepted_;
      return ok_status();
    }
    Status status = outer_.handle(item);
    if (!status.ok()) {
      failed_ = true;
      return status;
    }
    ++accepted_;
    return ok_status();
  }

  // The runs an earlier pass handed already are accepted again unseen; the
  // others go to the outer handler in one call.
  Status handle_runs(const BlockRunsItem& block, size_t& next_run) override {
    // With skip_ at 5 and a block of 8 runs, next_run moves from 0 to 5 and runs 5 to 7 go out. If
    // the handler refuses run 6, accepted_ ends at 6, so the next pass starts with run 6.
    if (accepted_ < skip_ && next_run < block.runs.size()) {
      const uint64_t passed = std::min<uint64_t>(skip_ - accepted_, block.runs.size() - next_run);
      next_run += static_cast<size_t>(passed);
      accepted_ += passed;
    }
    if (next_run >= block.runs.size()) return ok_status();
    const size_t before = next_run;
    Status status = outer_.handle_runs(block, next_run);
    accepted_ += next_run - before;
    if (!status.ok()) failed_ = true;
    return status;
  }

  // The outer handler's room, unless this record's item was handed already;
  // what is placed there counts as an accepted item.
  SampleRoom* room_for(TrackHandle handle) override {
    // Null sends the reader down the DataItem path, where handle() counts the item without passing
    // it on.
    if (accepted_ < skip_) return nullptr;
    room_.outer = outer_.room_for(handle);
    return room_.outer == nullptr ? nullptr : &room_;
  }

  uint64_t accepted() const { return accepted_; }
  bool failed() const { return failed_; }

 private:
  struct CountingRoom final : SampleRoom {
    explicit CountingRoom(uint64_t& accepted) : accepted(accepted) {}
    int64_t* times(size_t count) override { return outer->times(count); }
    uint8_t* data(size_t count) override { return outer->data(count); }
    void placed(size_t count) override {
      outer->placed(count);
      ++accepted;
    }
    SampleRoom* outer = nullptr;
    uint64_t& accepted;
  };

  ItemHandler& outer_;
  uint64_t skip_;
  uint64_t accepted_ = 0;
  // Set only when the outer handler refused an item; walk then resumes inside the record, whereas
  // an error of the reader itself means damage or the end of the data.
  bool failed_ = false;
  CountingRoom room_{accepted_};
};

// Whether every time lies within the block's stated smallest and largest.
bool times_within(std::span<const int64_t> times, const BlockHeader& header) {
  for (const int64_t time : times) {
    if (time < header.min_time || time > header.max_time) return false;
  }
  return true;
}

DescriptorItem descriptor_item(const DescriptorRecord& record) {
  return DescriptorItem{record.class_name(), record.prop_name(), record.entity_id,
                        record.user,         record.handle,      record.well_known_type};
}

}  // namespace

SingleReplay::SingleReplay(std::unique_ptr<Receiver> receiver, std::unique_ptr<ByteSource> source)
    : receiver_(std::move(receiver)), source_(std::move(source)) {}

SingleReplay::~SingleReplay() = default;

Result<std::unique_ptr<SingleReplay>> SingleReplay::open(std::string_view path) {
  std::unique_ptr<FileSource> file = TAMSIL_TRY(FileSource::open(path));
  return from_source(std::move(file));
}

Result<std::unique_ptr<SingleReplay>> SingleReplay::from_source(
    std::unique_ptr<ByteSource> source) {
  TAMSIL_CHECK(source != nullptr, "replay without a source");
  // A source that cannot seek fails here instead of in the first pass. The null receiver handed on
  // below makes read_incremental treat the source as complete after one successful pass.
  TAMSIL_TRY(with_io_context(source->seek(0)));
  return std::unique_ptr<SingleReplay>(new SingleReplay(nullptr, std::move(source)));
}

std::unique_ptr<SingleReplay> SingleReplay::from_receiver(std::unique_ptr<Receiver> receiver) {
  TAMSIL_CHECK(receiver != nullptr, "replay without a receiver");
  auto source = std::make_unique<ReceiveBufferSource>(receiver->buffer());
  return std::unique_ptr<SingleReplay>(new SingleReplay(std::move(receiver), std::move(source)));
}

// Both progress marks are set only after the pass succeeded. If receives is 3 and receives_seen_
// is 2 when the handler fails, the next call still finds 3 above 2 and resumes, even with no new
// data.
Status SingleReplay::read_incremental(ItemHandler* handler) {
  if (receiver_ == nullptr) {
    if (finished_) return ok_status();
    TAMSIL_TRY(pass(handler));
    finished_ = true;
    return ok_status();
  }
  const uint64_t receives = TAMSIL_TRY(receiver_->receive());
  if (receives <= receives_seen_) return ok_status();
  TAMSIL_TRY(pass(handler));
  receives_seen_ = receives;
  return ok_status();
}

Result<std::optional<StreamHeader>> SingleReplay::header() {
  if (receiver_ != nullptr) TAMSIL_TRY(receiver_->receive());
  // The words may not have arrived yet, so the end of the data gives an absent header, not an
  // error. Moving the source here does not disturb the next pass, which seeks for itself.
  Status status = read_stream_header();
  if (!status.ok() && !status.error().is_unexpected_eof()) return std::move(status).error();
  if (!inventory_.stream_word() || !inventory_.application_word()) {
    return std::optional<StreamHeader>();
  }
  return std::optional<StreamHeader>(
      StreamHeader{*inventory_.stream_word(), *inventory_.application_word()});
}

Status SingleReplay::pass(ItemHandler* handler) {
  // A flag left from an earlier refusal would make this pass return a plain end of data as an
  // error.
  handler_failed_ = false;
  Status status = walk(handler);
  if (status.ok()) return status;
  // The end of the available data; a handler's own error is never taken for it.
  if (!handler_failed_ && status.error().is_unexpected_eof()) return ok_status();
  return status;
}

// The loop is left only through an error, the end of the data included. The first two steps put
// the source on the next unread record: skip_consumed does it once a record was consumed,
// read_stream_header before that.
Status SingleReplay::walk(ItemHandler* handler) {
  TAMSIL_TRY(skip_consumed());
  TAMSIL_TRY(read_stream_header());
  for (;;) {
    const uint64_t start = source_->position();
    const RecordHeader record = TAMSIL_TRY(read_record_header(*source_));
    frame_intact_ = false;
    Status status = ok_status();
    if (handler == nullptr) {
      status = read_record(record, nullptr);
    } else {
      const uint64_t skip = resume_.active && resume_.record == start ? resume_.accepted : 0;
      RecordHandler record_handler(*handler, skip);
      status = read_record(record, &record_handler);
      if (!status.ok() && record_handler.failed()) {
        handler_failed_ = true;
        resume_ = Resume{true, start, record_handler.accepted()};
        return status;
      }
    }
    if (!status.ok()) {
      // An unreadable frame ends the readable part, and so does the end of
      // the data or a failure of the source itself; a damaged body is passed
      // over.
      if (!frame_intact_ || status.error().has_io_context()) return status;
      TAMSIL_TRY(skip_damaged(start, record, std::move(status).error(), handler));
    }
    // The state names the start of the last consumed record, damaged ones passed over included.
    // End leaves it unchanged, so an End record at the tail is read once more by the next pass.
    if (record.kind != RecordKind::End) inventory_.set_state(start);
    if (resume_.active && resume_.record == start) resume_ = Resume{};
  }
}

// The failed reader may have stopped anywhere in the body, so the position is set anew from the
// record's start.
Status SingleReplay::skip_damaged(uint64_t start, const RecordHeader& record, Error damage,
                                  ItemHandler* handler) {
  // Reported only once the whole record is there: a record still arriving
  // is read again, and judged again, when its bytes are complete.
  TAMSIL_TRY(with_io_context(source_->seek(start + RecordHeader::kSize)));
  TAMSIL_TRY(with_io_context(source_->skip(record.length)));
  if (handler != nullptr) {
    handler->skipped(
        std::move(damage).context(cat("Skipped the damaged record at offset ", start)));
  }
  return ok_status();
}

Status SingleReplay::skip_consumed() {
  const ReadState state = inventory_.state();
  if (!state.consumed) return ok_status();
  // The offset is the start of the consumed record, not its end, so its header is read again for
  // the length to step over.
  TAMSIL_TRY(with_io_context(source_->seek(state.offset)));
  const RecordHeader record = TAMSIL_TRY(read_record_header(*source_));
  return with_io_context(source_->skip(record.length));
}

Status SingleReplay::read_stream_header() {
  // With the words known but no record consumed, the read is repeated for its effect on the
  // position: it leaves the source right behind both words, where the first record starts.
  if (inventory_.stream_word() && inventory_.state().consumed) return ok_status();
  TAMSIL_TRY(with_io_context(source_->seek(0)));
  const uint64_t stream = TAMSIL_TRY(FormatId::read(*source_));
  if (FormatId::magic(stream) != kStreamMagic) return Error::message("No stream header found.");
  const uint64_t application = TAMSIL_TRY(FormatId::read(*source_));
  if (!inventory_.stream_word()) {
    inventory_.set_stream_word(stream);
    inventory_.set_application_word(application);
  }
  return ok_status();
}

// None and End return with frame_intact_ still false, so an error from either ends the pass
// instead of being passed over as damage.
Status SingleReplay::read_record(const RecordHeader& record, ItemHandler* handler) {
  switch (record.kind) {
    case RecordKind::None:
      return Error::message("Format wrong");
    case RecordKind::Array:
      return read_array(record, handler);
    case RecordKind::Descriptors:
      return read_descriptors(record, handler);
    case RecordKind::Payload:
      return read_payload_record(record, handler);
    case RecordKind::CompressedBlock:
      return read_block(record, handler);
    case RecordKind::End:
      return check_body_length(record, 0, 0);
  }
  internal_fault("record kind out of range");
}

Status SingleReplay::read_array(const RecordHeader& record, ItemHandler* handler) {
  TAMSIL_TRY(check_holds_header(record, ArrayHeader::kSize));
  const ChunkEntry entry = TAMSIL_TRY(read_array_header(*source_));
  TAMSIL_TRY(check_body_length(record, ArrayHeader::kSize, entry.stored_length()));
  frame_intact_ = true;
  if (handler != nullptr) {
    if (SampleRoom* room = handler->room_for(entry.header.handle)) {
      TAMSIL_TRY(entry.read_into(*source_, scratch_, *room));
    } else {
      TAMSIL_TRY(entry.read_times(*source_, scratch_));
      TAMSIL_TRY(entry.read_data(*source_, scratch_));
      TAMSIL_TRY(handler->handle(
          DataItem{scratch_.times.span(), scratch_.data.span(), entry.header.handle}));
    }
  } else {
    TAMSIL_TRY(with_io_context(source_->skip(entry.stored_length())));
  }
  // Entered only after the body was read or skipped: a record that fails before this is not
  // listed, and reading it again cannot list it twice.
  inventory_.push_chunk(entry);
  inventory_.widen_first(entry.header.first_time);
  inventory_.widen_last(entry.header.last_time);
  return ok_status();
}

Status SingleReplay::read_descriptors(const RecordHeader& record, ItemHandler* handler) {
  TAMSIL_TRY(check_holds_header(record, DescriptorsHeader::kSize));
  const DescriptorsEntry entry = TAMSIL_TRY(read_descriptors_header(*source_));
  TAMSIL_TRY(check_body_length(record, DescriptorsHeader::kSize, entry.stored_length()));
  frame_intact_ = true;
  const std::vector<DescriptorRecord> records =
      TAMSIL_TRY(entry.load_records(*source_, byte_pool_));
  if (handler != nullptr) {
    // If the handler refuses the third of four descriptions, two count as accepted and none
    // reaches the inventory. The next pass loads all four, hands on the last two and appends the
    // four once.
    for (const DescriptorRecord& description : records) {
      TAMSIL_TRY(handler->handle(descriptor_item(description)));
    }
  }
  inventory_.append_descriptors(records);
  return ok_status();
}

Status SingleReplay::read_payload_record(const RecordHeader& record, ItemHandler* handler) {
  TAMSIL_TRY(check_holds_header(record, PayloadHeader::kSize));
  const PayloadEntry entry = TAMSIL_TRY(read_payload_fields(*source_));
  TAMSIL_TRY(check_body_length(record, PayloadHeader::kSize, entry.stored_length()));
  frame_intact_ = true;
  // Runs after the frame is known to be intact, so impossible lengths cost only this payload.
  // Inside read_payload_header the same error would come too early and end the pass.
  TAMSIL_TRY(check_payload_lengths(entry.header));
  if (handler != nullptr) {
    TAMSIL_TRY(
        handler->handle(PayloadItem{entry.header.time, entry.header.handle, entry.header.index}));
  }
  TAMSIL_TRY(with_io_context(source_->skip(entry.stored_length())));
  inventory_.push_payload(entry);
  inventory_.widen_first(entry.header.time);
  inventory_.widen_last(entry.header.time);
  return ok_status();
}

Status SingleReplay::read_block(const RecordHeader& record, ItemHandler* handler) {
  TAMSIL_TRY(check_holds_header(record, BlockHeader::kSize));
  const BlockEntry entry = TAMSIL_TRY(read_block_header(*source_));
  TAMSIL_TRY(check_body_length(record, BlockHeader::kSize, entry.stored_length()));
  frame_intact_ = true;
  bool layout_known = false;
  if (handler != nullptr) {
    // Keys, times and data are all decoded before the first run goes out, so damage in one of them
    // leaves the handler with no part of the block.
    TAMSIL_TRY(block_keys_.read(entry, *source_, scratch_.stored));
    TAMSIL_TRY(entry.read_times(*source_, scratch_));
    TAMSIL_TRY(entry.read_data(*source_, scratch_));
    size_t next_run = 0;
    TAMSIL_TRY(hand_runs(block_keys_.runs(), scratch_.times.span(), scratch_.data.span(), *handler,
                         next_run));
    layout_known = times_within(scratch_.times.span(), entry.header);
  } else {
    TAMSIL_TRY(with_io_context(source_->skip(entry.stored_length())));
  }
  inventory_.push_block(entry);
  // Must follow push_block, since the index is that of the block just added. The runs are noted
  // only when a handler made this pass decode them and every time lies within the header's range.
  if (layout_known) inventory_.note_block_runs(inventory_.blocks().size() - 1, block_keys_.runs());
  inventory_.widen_first(entry.header.min_time);
  inventory_.widen_last(entry.header.max_time);
  return ok_status();
}

}  // namespace tamsil
