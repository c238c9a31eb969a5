// Reading a payload that a record announces into a fresh ResultArena array.
//
// The record names the payload's size (a packet, image or label length, a
// vertex or index count); the payload header read by the replay names it
// too. The two are compared before anything is allocated, so a damaged or
// hostile record cannot make the reader allocate more than the recording
// stores: a payload that does not exist fails with the replay's error, one of
// another length with "The supplied buffer did not match the payload to
// obtain.", exactly what the read itself would have returned. An empty
// payload is still read, and succeeds only when the stored one is empty.
//
// `occurrence` tells the payloads of one handle, time and index apart
// (replay.hpp): a sample passes the number of samples before it in its
// track at the same time that have a payload of that index.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "common/result.hpp"
#include "core/result_arena.hpp"
#include "stream/replay/replay.hpp"
#include "tamsil.h"

namespace tamsil {

// What names one payload of a sample.
struct PayloadAt {
  TrackHandle handle{};
  int64_t time = 0;
  uint8_t index = 0;
  uint32_t occurrence = 0;
};

// Reads the payload of exactly `size` bytes into a zero-filled arena buffer.
Result<std::span<uint8_t>> read_payload_bytes(Replay& recording, ResultArena& arena, PayloadAt at,
                                              uint64_t size);

// The same for a payload of `count` little-endian elements of T (the
// library's own platforms are little-endian, so the stored bytes are the
// elements).
template <class T>
Result<std::span<T>> read_payload_array(Replay& recording, ResultArena& arena, PayloadAt at,
                                        uint64_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  const std::span<uint8_t> bytes =
      TAMSIL_TRY(read_payload_bytes(recording, arena, at, count * sizeof(T)));
  return std::span<T>(reinterpret_cast<T*>(bytes.data()), count);
}

}  // namespace tamsil
