// MemorySink: a ByteSink that keeps everything in memory, for tests of the
// writers: the concatenated bytes, the size of every write call in order, the
// number of flushes. A failure can be planned for one write call (by its
// index, counting from 0, empty writes included) or for the next flush: that
// call keeps nothing and fails with an OS error (ENOSPC).
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "stream/byte_sink.hpp"

namespace tamsil {

class MemorySink final : public ByteSink {
 public:
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const std::vector<size_t>& write_sizes() const { return write_sizes_; }
  size_t flush_count() const { return flush_count_; }

  void fail_write(size_t index) { fail_write_ = index; }
  void fail_next_flush() { fail_flush_ = true; }

 protected:
  Status do_write(std::span<const uint8_t> bytes) override;
  Status do_flush() override;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<size_t> write_sizes_;
  size_t writes_seen_ = 0;
  size_t flush_count_ = 0;
  size_t fail_write_ = std::numeric_limits<size_t>::max();
  bool fail_flush_ = false;
};

}  // namespace tamsil
