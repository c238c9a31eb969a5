/*
 * Keeps the last block's decoded keys and runs, and decodes again only when the stored bytes
 * change.
 */
#include "stream/replay/block_keys.hpp"

#include <algorithm>

#include "stream/format/compressed_array.hpp"

namespace tamsil {

Status BlockKeys::read(const BlockEntry& block, ByteSource& source,
                       platform::PagedVector<uint8_t>& stored) {
  TAMSIL_TRY(read_stored_array(source, block.keys_offset, block.header.compressed_keys_length,
                               uint64_t{block.header.count} * sizeof(TrackHandle), stored));
  if (held_ && std::ranges::equal(stored.span(), stored_.span())) return ok_status();
  // Cleared before keys_ is overwritten: if decompression fails, half-written keys must not pass
  // for held ones.
  held_ = false;
  ++decoded_;
  keys_.resize_for_overwrite(block.header.count);
  TAMSIL_TRY(decompress_stored(stored.span(), {reinterpret_cast<uint8_t*>(keys_.data()),
                                               keys_.size() * sizeof(TrackHandle)}));
  block_runs(keys_.span(), runs_);
  stored_.resize_for_overwrite(stored.size());
  // Copied only after decoding has succeeded, for comparison with the next block.
  std::copy(stored.begin(), stored.end(), stored_.begin());
  held_ = true;
  return ok_status();
}

}  // namespace tamsil
