/*
 * Packs input bytes into 64-bit words, lowest byte first, and mixes each full word into four state
 * words. The tail carries up to seven leftover bytes from one update to the next. Finishing mixes
 * them into a copy of the hasher.
 */
#include "common/siphash.hpp"

#include <bit>

namespace tamsil {

SipHasher::SipHasher(SipRounds rounds, uint64_t k0, uint64_t k1)
    : rounds_(rounds),
      state_{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull} {}

void SipHasher::round(State& s) {
  s.v0 += s.v1;
  s.v1 = std::rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = std::rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = std::rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = std::rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = std::rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = std::rotl(s.v2, 32);
}

void SipHasher::compress(uint64_t word) {
  state_.v3 ^= word;
  for (int i = 0; i < rounds_.compression; ++i) round(state_);
  state_.v0 ^= word;
}

void SipHasher::update(std::span<const uint8_t> bytes) {
  total_size_ += bytes.size();
  for (uint8_t byte : bytes) {
    // With tail_size_ at 2, byte 0xAB lands in bits 16 to 23. The OR needs those bits to be zero,
    // hence the reset after each full word.
    tail_ |= static_cast<uint64_t>(byte) << (8 * tail_size_);
    if (++tail_size_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_size_ = 0;
    }
  }
}

void SipHasher::update(std::string_view bytes) {
  update(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

uint64_t SipHasher::finish() const {
  // The tail holds at most seven bytes, which leaves the top byte free for the length modulo 256:
  // 258 bytes give 2.
  SipHasher last = *this;
  // The last word: the remaining bytes, and the low byte of the total length
  // in its top byte.
  last.compress(tail_ | (total_size_ << 56));
  last.state_.v2 ^= 0xff;
  for (int i = 0; i < rounds_.finalisation; ++i) round(last.state_);
  return last.state_.v0 ^ last.state_.v1 ^ last.state_.v2 ^ last.state_.v3;
}

uint64_t siphash(SipRounds rounds, uint64_t k0, uint64_t k1, std::span<const uint8_t> bytes) {
  SipHasher hasher(rounds, k0, k1);
  hasher.update(bytes);
  return hasher.finish();
}

}  // namespace tamsil
