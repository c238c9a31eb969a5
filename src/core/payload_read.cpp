/*
 * Checks the announced size against the stored length, then allocates and reads, so a mismatch
 * costs no arena memory.
 */
#include "core/payload_read.hpp"

namespace tamsil {

Result<std::span<uint8_t>> read_payload_bytes(Replay& recording, ResultArena& arena, PayloadAt at,
                                              uint64_t size) {
  const uint64_t stored =
      TAMSIL_TRY(recording.payload_length(at.handle, at.time, at.index, at.occurrence));
  if (stored != size) {
    return Error::message("The supplied buffer did not match the payload to obtain.");
  }
  // Aligned for any element type a payload holds.
  std::span<uint64_t> words = arena.allocate_array<uint64_t>((size + 7) / 8);
  // The words round up but the span does not: 13 bytes take 2 words, and the span ends at 13.
  const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(words.data()), size);
  (void)TAMSIL_TRY(recording.read_payload(at.handle, at.time, at.index, at.occurrence, bytes));
  return bytes;
}

}  // namespace tamsil
