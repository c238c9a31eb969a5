// SipHash: the keyed 64-bit hash of Aumasson and Bernstein, with the number of
// compression rounds (per 8-byte message word) and of finalisation rounds as
// parameters. SipHash-2-4 is the function of the original paper; the API guard
// uses SipHash-1-3.
//
// SipHasher takes the message in chunks of any size; the value depends only on
// the concatenated bytes, never on how they were cut. finish() reads the state
// and changes nothing, so more bytes may follow and finish() be called again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tamsil {

struct SipRounds {
  int compression;
  int finalisation;
};

inline constexpr SipRounds kSipHash24{2, 4};
inline constexpr SipRounds kSipHash13{1, 3};

class SipHasher {
 public:
  // The 128-bit key is k0 (its first eight bytes, little-endian) and k1.
  SipHasher(SipRounds rounds, uint64_t k0, uint64_t k1);

  void update(std::span<const uint8_t> bytes);
  void update(std::string_view bytes);
  uint64_t finish() const;

 private:
  struct State {
    uint64_t v0, v1, v2, v3;
  };
  static void round(State& s);
  void compress(uint64_t word);

  SipRounds rounds_;
  State state_;
  uint64_t tail_ = 0;        // the bytes after the last full word, little-endian
  size_t tail_size_ = 0;     // 0 to 7
  uint64_t total_size_ = 0;  // every byte fed so far
};

// The hash of one message.
uint64_t siphash(SipRounds rounds, uint64_t k0, uint64_t k1, std::span<const uint8_t> bytes);

}  // namespace tamsil
