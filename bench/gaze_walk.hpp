// The gaze the benchmarks record: a ray that wanders slowly, as an eye does,
// from a fixed seed so that every run stores the same bytes.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "tamsil.h"

namespace tamsil::bench {

inline std::vector<CombinedGaze> wandering_gaze(size_t count) {
  std::mt19937 random(7);
  std::normal_distribution<float> jitter(0.0f, 0.002f);
  std::vector<CombinedGaze> out(count);
  float yaw = 0.0f;
  float pitch = 0.0f;
  for (CombinedGaze& g : out) {
    yaw += jitter(random);
    pitch += jitter(random);
    g.gaze.origin = {0.032f, 0.0f, 0.0f};
    g.gaze.direction = {std::sin(yaw), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  }
  return out;
}

}  // namespace tamsil::bench
