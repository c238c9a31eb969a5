#include "common/fused_multiply_add.hpp"

#include <bit>
#include <cstdint>

namespace tamsil::math {

// The product of two floats is exact in double. The double sum is rounded to
// odd (a sum that was not exact keeps an odd last bit, moved toward the exact
// value), which a second rounding to float, 29 bits shorter, cannot turn into
// a wrong tie: the result is the correctly rounded float.
float fused_multiply_add(float a, float b, float c) {
  const double product = static_cast<double>(a) * static_cast<double>(b);
  const double addend = c;
  double sum = product + addend;
  // The exact rounding error of the sum (Knuth's two-sum).
  const double part = sum - product;
  const double error = (product - (sum - part)) + (addend - part);
  const double magnitude = sum < 0.0 ? -sum : sum;
  if (error != 0.0 && magnitude <= 0x1.fffffffffffffp1023) {
    const uint64_t bits = std::bit_cast<uint64_t>(sum);
    if ((bits & 1) == 0) {
      // Away from zero when the exact value lies beyond the sum, else toward.
      sum = std::bit_cast<double>((error > 0.0) == (sum > 0.0) ? bits + 1 : bits - 1);
    }
  }
  return static_cast<float>(sum);
}

}  // namespace tamsil::math
