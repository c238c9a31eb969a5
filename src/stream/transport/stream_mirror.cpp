/*
 * Copies a growing byte stream into an output and resumes after a failed write from the last
 * confirmed byte. follow() and close() both take the whole stream received so far and skip its
 * first written_ bytes, which advance only after a complete write. FileMirrorOutput turns each
 * positioned write into a seek, where one is needed, and a sequential write.
 */
#include "stream/transport/stream_mirror.hpp"

#include "common/log.hpp"

namespace tamsil {

namespace {

// A mirror whose file is closed reports what the OS says of a closed handle.
Error closed_error() { return platform::os_error(OsErrorKind::BadHandle); }

}  // namespace

Result<std::unique_ptr<FileMirrorOutput>> FileMirrorOutput::create(std::string_view path) {
  platform::File file;
  if (platform::OsStatus opened = platform::File::open_for_writing(path, &file); !opened.ok()) {
    return opened.error();
  }
  return std::unique_ptr<FileMirrorOutput>(new FileMirrorOutput(std::move(file)));
}

Status FileMirrorOutput::write_at(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!file_.is_open()) return closed_error();
  // Consecutive writes need no seek: after 8192 bytes at offset 0, position_ is 8192, and a write
  // at 8192 goes straight on.
  if (!position_known_ || position_ != offset) {
    if (platform::OsStatus sought = file_.seek(offset); !sought.ok()) return sought.error();
    position_ = offset;
    position_known_ = true;
  }
  if (platform::OsStatus written = file_.write_all(bytes.data(), bytes.size()); !written.ok()) {
    position_known_ = false;  // somewhere behind `offset`, after a partial write
    return written.error();
  }
  position_ += bytes.size();
  return ok_status();
}

Status FileMirrorOutput::close() {
  if (platform::OsStatus closed = file_.close(); !closed.ok()) return closed.error();
  return ok_status();
}

StreamMirror::StreamMirror(std::unique_ptr<MirrorOutput> output, std::string name)
    : output_(std::move(output)), name_(std::move(name)) {}

Status StreamMirror::write_rest(std::span<const uint8_t> stream) {
  // Also covers a stream shorter than written_, for which the subtraction below would wrap around.
  if (written_ >= stream.size()) return ok_status();
  const uint64_t waiting = stream.size() - written_;
  Status status = output_->write_at(written_, stream.subspan(written_));
  if (!status.ok()) {
    if (failing_) return ok_status();  // reported when the run began
    failing_ = true;
    TAMSIL_LOG(LogLevel_Warn, "The mirror of the stream from ", name_, " could not be written (",
               status.error().render(), "); it is written again from byte ", written_,
               " at the next steps");
    return Error::io(std::move(status).error());
  }
  written_ = stream.size();
  if (failing_) {
    failing_ = false;
    TAMSIL_LOG(LogLevel_Info, "The mirror of the stream from ", name_,
               " is written again: ", waiting, " waiting bytes caught up, it holds all ", written_,
               " bytes received");
  }
  return ok_status();
}

Status StreamMirror::follow(std::span<const uint8_t> stream) {
  // With written_ at 8192, a stream of 16383 bytes waits and one of 16384 is written.
  if (!failing_ && stream.size() - written_ < kBatch) return ok_status();
  return write_rest(stream);
}

Status StreamMirror::close(std::span<const uint8_t> stream) {
  Status written = ok_status();
  // Does not go through write_rest(), which returns success for a failure that continues a run:
  // here the caller must learn of the missing bytes.
  if (written_ < stream.size()) {
    written = output_->write_at(written_, stream.subspan(written_));
    if (written.ok()) {
      written_ = stream.size();
    } else {
      TAMSIL_LOG(LogLevel_Warn, "The mirror of the stream from ", name_, " lacks its last ",
                 stream.size() - written_, " of ", stream.size(),
                 " bytes: ", written.error().render());
    }
  }
  // The output is closed even after a failed write, whose error then takes precedence.
  Status closed = output_->close();
  if (!closed.ok()) {
    TAMSIL_LOG(LogLevel_Warn, "The mirror of the stream from ", name_,
               " could not be closed: ", closed.error().render());
  }
  if (!written.ok()) return written;
  return closed;
}

}  // namespace tamsil
