#include "stream/io/file_source.hpp"

#include <algorithm>
#include <cstring>

namespace tamsil {

Result<std::unique_ptr<FileSource>> FileSource::open(std::string_view path) {
  platform::File file;
  if (platform::OsStatus opened = platform::File::open_for_reading(path, &file); !opened.ok()) {
    return opened.error();
  }
  return std::unique_ptr<FileSource>(new FileSource(std::move(file)));
}

Result<bool> FileSource::refill(size_t wanted) {
  // Right after a seek the reads are a query's own (a payload, one record's
  // arrays), not yet a walk through the file: fill only what they ask for.
  const size_t fill = jumped_ ? std::max(wanted, kRefillAfterSeek) : buffer_.size();
  jumped_ = false;
  size_t count = 0;
  if (platform::OsStatus read = file_.read_some(buffer_.data(), fill, &count); !read.ok()) {
    return read.error();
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
      if (platform::OsStatus read = file_.read_some(out, size, &count); !read.ok()) {
        return read.error();
      }
      if (count == 0) return Error::unexpected_eof();
      file_offset_ += count;
      out += count;
      size -= count;
    } else if (!TAMSIL_TRY(refill(size))) {
      return Error::unexpected_eof();
    }
  }
  return ok_status();
}

Status FileSource::holds(uint64_t end) {
  if (end <= file_offset_ || end <= known_size_) return ok_status();
  uint64_t size = 0;
  if (platform::OsStatus sized = file_.size(&size); !sized.ok()) return sized.error();
  known_size_ = std::max(known_size_, size);
  if (end > size) return Error::unexpected_eof();
  return ok_status();
}

Status FileSource::seek(uint64_t position) {
  // The buffer holds the end_ bytes right before file_offset_.
  const uint64_t buffer_start = file_offset_ - end_;
  if (position >= buffer_start && position <= file_offset_) {
    begin_ = static_cast<size_t>(position - buffer_start);
    return ok_status();
  }
  if (position > known_size_) {
    uint64_t size = 0;
    if (platform::OsStatus sized = file_.size(&size); !sized.ok()) return sized.error();
    known_size_ = std::max(known_size_, size);
    if (position > size) return Error::unexpected_eof();
  }
  if (platform::OsStatus moved = file_.seek(position); !moved.ok()) return moved.error();
  // A seek a little ahead of the buffer walks on through the file (a query
  // over consecutive records); any other is a jump to one place.
  jumped_ = !(position >= file_offset_ && position - file_offset_ < kBufferSize);
  file_offset_ = position;
  begin_ = end_ = 0;
  return ok_status();
}

}  // namespace tamsil
