#include "core/payload_read.hpp"

namespace tamsil {

Result<std::span<uint8_t>> read_payload_bytes(Replay& recording, ResultArena& arena,
                                              TrackHandle handle, int64_t time, uint8_t index,
                                              uint64_t size) {
  const uint64_t stored = TAMSIL_TRY(recording.payload_length(handle, time, index));
  if (stored != size) {
    return Error::message("The supplied buffer did not match the payload to obtain.");
  }
  // Aligned for any element type a payload holds.
  std::span<uint64_t> words = arena.allocate_array<uint64_t>((size + 7) / 8);
  const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(words.data()), size);
  (void)TAMSIL_TRY(recording.read_payload(handle, time, index, bytes));
  return bytes;
}

}  // namespace tamsil
