// a * b + c rounded once to float, the same bits on every platform. The C
// runtimes differ here: some compute fmaf as a double sum rounded to float,
// which rounds twice.
#pragma once

namespace tamsil::math {

float fused_multiply_add(float a, float b, float c);

}  // namespace tamsil::math
