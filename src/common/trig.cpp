#include "common/trig.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tamsil::math {
namespace {

// x = quadrant * pi/2 + r, with |r| <= pi/4 (a little more at the edges).
struct Reduced {
  uint32_t quadrant;
  double r;
};

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kPiOverTwo = 0x1.921fb54442d18p+0;
// pi/2 in two parts: the first 25 bits, so that k * kPiOverTwoHigh is exact
// for every k below 2^28, and the rest.
constexpr double kPiOverTwoHigh = 0x1.921fb50000000p+0;
constexpr double kPiOverTwoLow = 0x1.110b4611a6263p-26;
// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 to an integer.
constexpr double kRoundToInteger = 0x1.8p52;
constexpr float kTinyLimit = 0x1p-12f;
// Below this magnitude the two-part reduction above is exact enough.
constexpr float kSmallReductionLimit = 0x1p27f;

// The first 256 bits of the fraction of 2/pi, most significant first.
constexpr uint32_t kTwoOverPiBits[] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                       0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};

Reduced reduce_small(float x) {
  const double xd = x;
  const double k = (xd * kTwoOverPi + kRoundToInteger) - kRoundToInteger;
  const double r = (xd - k * kPiOverTwoHigh) - k * kPiOverTwoLow;
  return {static_cast<uint32_t>(static_cast<int64_t>(k)), r};
}

// 128 bits of the fraction of 2/pi from bit `first` on (bit 1 is the one
// worth 1/2).
unsigned __int128 two_over_pi_window(int first) {
  const int word = (first - 1) / 32;
  const int shift = (first - 1) % 32;
  unsigned __int128 window = 0;
  for (int i = 0; i < 4; ++i) window = (window << 32) | kTwoOverPiBits[word + i];
  if (shift != 0) {
    window = (window << shift) | (kTwoOverPiBits[word + 4] >> (32 - shift));
  }
  return window;
}

// A float of magnitude 2^27 or more is m * 2^e with an integer m below 2^24
// and e >= 4. Bits of 2/pi worth 2^(1-e) or more give multiples of 4 in
// m * 2^e * 2/pi and do not change the angle; the 128 bits after them give
// the quadrant and the fraction, with an error below 2^-100.
Reduced reduce_large(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const int e = static_cast<int>((bits >> 23) & 0xFF) - 127 - 23;
  const uint64_t m = (bits & 0x7FFFFF) | 0x800000;
  // The product is taken modulo 2^128: its value is product * 2^-126.
  const unsigned __int128 product = two_over_pi_window(e - 1) * m;
  const uint32_t quadrant = static_cast<uint32_t>(product >> 126);
  // The fraction in [-1/2, 1/2), as a signed count of 2^-128: a fraction of
  // 1/2 or more is one quadrant more and a negative angle.
  const auto fraction = static_cast<__int128>(product << 2);
  const uint32_t carry = fraction < 0 ? 1 : 0;
  const double r = static_cast<double>(fraction) * 0x1p-128 * kPiOverTwo;
  const uint32_t turn = quadrant + carry;
  return (bits >> 31) != 0 ? Reduced{0u - turn, -r} : Reduced{turn, r};
}

// Taylor coefficients in z = r^2: sin(r) = r + r z (-1/3! + z/5! - ...) and
// cos(r) = 1 + z (-1/2! + z/4! - ...). On |r| <= pi/4 the first omitted terms
// are below 2^-54 of the result.
constexpr double kSinTail[] = {
    -1.0 / 6.0,        1.0 / 120.0,        -1.0 / 5040.0,         1.0 / 362880.0,
    -1.0 / 39916800.0, 1.0 / 6227020800.0, -1.0 / 1307674368000.0};
constexpr double kCosTail[] = {
    -1.0 / 2.0,       1.0 / 24.0,        -1.0 / 720.0,         1.0 / 40320.0,
    -1.0 / 3628800.0, 1.0 / 479001600.0, -1.0 / 87178291200.0, 1.0 / 20922789888000.0};

// c[0] + z * (c[1] + z * (c[2] + ...)), innermost first.
template <size_t N>
double horner(const double (&c)[N], double z) {
  double sum = c[N - 1];
  for (size_t i = N - 1; i-- > 0;) sum = c[i] + z * sum;
  return sum;
}

double sin_polynomial(double r) {
  const double z = r * r;
  return r + r * (z * horner(kSinTail, z));
}

double cos_polynomial(double r) {
  const double z = r * r;
  return 1.0 + z * horner(kCosTail, z);
}

}  // namespace

SinCos sin_cos(float x) {
  const float magnitude = x < 0.0f ? -x : x;
  if (!(magnitude <= 0x1.fffffep127f)) {
    const float nan = x - x;  // NaN stays NaN, an infinity becomes one
    return {nan, nan};
  }
  // Below 2^-12, x - x^3/6 rounds to x and 1 - x^2/2 to 1 (and -0 keeps its
  // sign, which the polynomial would lose).
  if (magnitude < kTinyLimit) return {x, 1.0f};
  const Reduced reduced = magnitude < kSmallReductionLimit ? reduce_small(x) : reduce_large(x);
  const double s = sin_polynomial(reduced.r);
  const double c = cos_polynomial(reduced.r);
  switch (reduced.quadrant & 3) {
    case 0:
      return {static_cast<float>(s), static_cast<float>(c)};
    case 1:
      return {static_cast<float>(c), static_cast<float>(-s)};
    case 2:
      return {static_cast<float>(-s), static_cast<float>(-c)};
    default:
      return {static_cast<float>(-c), static_cast<float>(s)};
  }
}

}  // namespace tamsil::math
