// StreamBacklog: the bytes a StreamServer keeps so that a client connecting
// at any moment receives a stream it can read from its first byte.
//
// append() takes the stream as the writer writes it, in pieces of any size.
// The backlog follows the framing (the 16-byte stream header, then records of
// a 5-byte header and a body of the length it states) to know where the
// complete records end and which of them are descriptors records. It never
// allocates by a stated length: a record is complete when its bytes are there.
//
// trim() keeps the memory bounded. Once the backlog holds more than its
// threshold, it drops every complete record behind the stream header except
// the descriptors records, provided the current client, if there is one, has
// been sent all of them. What remains is a readable stream: the stream header,
// every descriptors record ever written in their order, then the record in
// progress. Bytes the connected client has not been sent are never dropped;
// without a client the trim applies as well, so a writer that nobody reads
// does not grow without bound. The bytes kept in front are never moved again,
// so each byte is moved at most once by a trim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tamsil {

class StreamBacklog {
 public:
  // Reserves `threshold` bytes, at most 512 MiB; beyond that the backlog
  // grows as needed.
  explicit StreamBacklog(uint64_t threshold);

  void append(std::span<const uint8_t> bytes);

  std::span<const uint8_t> bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }
  uint64_t threshold() const { return threshold_; }
  // One past the last complete record (0 until the stream header is complete).
  size_t complete_end() const { return complete_end_; }
  // How many trims have dropped bytes.
  uint64_t trims() const { return trims_; }

  // Trims when due (see above). `sent` is how many bytes at the front the
  // connected client has been sent, or absent without a client; returns where
  // those bytes end after the trim (0 without a client).
  size_t trim(std::optional<size_t> sent);

 private:
  void follow_framing();

  uint64_t threshold_;
  std::vector<uint8_t> bytes_;
  // [0, kept_end_) is the stream header and the descriptors records moved
  // to the front by earlier trims.
  size_t kept_end_;
  size_t complete_end_ = 0;
  // The complete descriptors records in [kept_end_, complete_end_): start, end.
  std::vector<std::pair<size_t, size_t>> descriptors_;
  uint64_t trims_ = 0;
};

}  // namespace tamsil
