/*
 * Reads a file through a buffer, with file_offset_ as the place the file itself has reached and
 * begin_ to end_ as the bytes not yet handed out. read_exact() drains the buffer first, then
 * refills it or reads straight into the caller's memory. seek() stays inside the buffer when it
 * can.
 */
#include "stream/file_source.hpp"

#include <algorithm>
#include <cstring>

namespace tamsil {

Result<std::unique_ptr<FileSource>> FileSource::open(std::string_view path) {
  platform::File file;
  if (int code = platform::File::open_for_reading(path, &file); code != 0) return Error::os(code);
  return std::unique_ptr<FileSource>(new FileSource(std::move(file)));
}

Result<bool> FileSource::refill() {
  size_t count = 0;
  if (int code = file_.read_some(buffer_.data(), buffer_.size(), &count); code != 0) {
    return Error::os(code);
  }
  begin_ = 0;
  end_ = count;
  file_offset_ += count;
  return count > 0;
}

Status FileSource::read_exact(uint8_t* out, size_t size) {
  while (size > 0) {
    if (begin_ < end_) {
      const size_t n = std::min(size, end_ - begin_);
      std::memcpy(out, buffer_.data() + begin_, n);
      begin_ += n;
      out += n;
      size -= n;
    } else if (size >= kBufferSize) {
      // Large reads bypass the buffer, which holds nothing any more.
      begin_ = end_ = 0;
      size_t count = 0;
      if (int code = file_.read_some(out, size, &count); code != 0) return Error::os(code);
      if (count == 0) return Error::unexpected_eof();
      // Advances past bytes the buffer never held, so end_ has to be zero here; otherwise seek()
      // would take old buffer bytes for the ones before this offset.
      file_offset_ += count;
      out += count;
      size -= count;
    } else if (!TAMSIL_TRY(refill())) {
      return Error::unexpected_eof();
    }
  }
  return ok_status();
}

Status FileSource::seek(uint64_t position) {
  // The buffer holds the end_ bytes right before file_offset_.
  const uint64_t buffer_start = file_offset_ - end_;
  if (position >= buffer_start && position <= file_offset_) {
    // With file_offset_ 1000 and end_ 400 the buffer covers offsets 600 to 1000, so a seek to 700
    // sets begin_ to 100.
    begin_ = static_cast<size_t>(position - buffer_start);
    return ok_status();
  }
  uint64_t size = 0;
  if (int code = file_.size(&size); code != 0) return Error::os(code);
  // Checked before the file moves, so a seek past the end leaves the position as it was.
  if (position > size) return Error::unexpected_eof();
  if (int code = file_.seek(position); code != 0) return Error::os(code);
  file_offset_ = position;
  begin_ = end_ = 0;
  return ok_status();
}

}  // namespace tamsil
