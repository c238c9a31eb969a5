/*
 * Gathers small writes in a fixed buffer and keeps the bytes in order on their way to the file:
 * do_write empties the buffer before it takes anything that does not fit. close() flushes, then
 * closes the file, and does nothing on a second call, so the destructor can follow an explicit
 * close.
 */
#include "stream/io/file_sink.hpp"

#include <cstring>

namespace tamsil {

namespace {

// A sink whose file is closed reports what the OS says of a closed handle.
Error closed_error() { return platform::os_error(OsErrorKind::BadHandle); }

}  // namespace

Result<std::unique_ptr<FileSink>> FileSink::create(std::string_view path) {
  platform::File file;
  if (platform::OsStatus opened = platform::File::open_for_writing(path, &file); !opened.ok()) {
    return opened.error();
  }
  return std::unique_ptr<FileSink>(new FileSink(std::move(file)));
}

FileSink::~FileSink() {
  Status ignored = close();
  (void)ignored;
}

Status FileSink::write_to_file(const uint8_t* data, size_t size) {
  if (!file_.is_open()) return closed_error();
  if (platform::OsStatus written = file_.write_all(data, size); !written.ok()) {
    return written.error();
  }
  return ok_status();
}

Status FileSink::do_write(std::span<const uint8_t> bytes) {
  if (!file_.is_open()) return closed_error();
  // buffered_ stays within kBufferSize, so the subtraction cannot wrap. With 8000 bytes waiting, a
  // write of 192 still fits and one of 193 flushes first.
  if (bytes.size() > kBufferSize - buffered_) {
    TAMSIL_TRY(do_flush());
  }
  if (bytes.size() >= kBufferSize) return write_to_file(bytes.data(), bytes.size());
  if (!bytes.empty()) std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
  buffered_ += bytes.size();
  return ok_status();
}

Status FileSink::do_flush() {
  if (buffered_ == 0) return file_.is_open() ? ok_status() : Status(closed_error());
  const size_t size = buffered_;
  // What was handed to the file is never handed again, whatever the outcome.
  buffered_ = 0;
  return write_to_file(buffer_.data(), size);
}

Status FileSink::close() {
  if (!file_.is_open()) return ok_status();
  // A broken sink skips the flush, but the file is closed either way.
  Status flushed = broken() ? ok_status() : flush();
  const platform::OsStatus closed = file_.close();
  if (!flushed.ok()) return flushed;
  if (!closed.ok()) return closed.error();
  return ok_status();
}

}  // namespace tamsil
