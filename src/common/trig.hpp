// Sine and cosine of a float, the same bits on every platform: the argument is
// reduced to [-pi/4, pi/4] and the polynomials evaluated in double precision
// with basic IEEE operations only (no C runtime call), then rounded once to
// float. The result is the correctly rounded value except where the exact
// value lies within about 2^-50 of a midpoint between two floats.
#pragma once

namespace tamsil::math {

struct SinCos {
  float sin;
  float cos;
};

// sin(x) and cos(x) for x in radians. An infinite or NaN x gives NaN for both.
SinCos sin_cos(float x);

inline float sine(float x) { return sin_cos(x).sin; }
inline float cosine(float x) { return sin_cos(x).cos; }

}  // namespace tamsil::math
