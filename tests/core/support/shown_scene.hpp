// What a viewer shows of a recording at one moment, in a form that
// compares: the late-client tests check a stream a client received against a
// file of the same calls with it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/reader_core.hpp"

namespace tamsil::testing {

// The user whose scene is shown.
inline constexpr uint64_t kShownUser = 1;

struct Shown {
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> labels;
  std::vector<std::pair<uint64_t, std::vector<float>>> colliders;
  std::vector<uint64_t> looked_at;
  std::optional<uint32_t> frame_number;
  std::vector<std::pair<uint64_t, size_t>> meshes;  // id, vertices
  std::vector<std::vector<uint8_t>> images;
  std::vector<uint8_t> init_packet;  // of the RenderedGame video track
  std::vector<std::string> errors;   // reported by the queries

  bool operator==(const Shown&) const = default;
};

// Expects `seen` to equal `expected`, field by field.
void expect_same_scene(const Shown& seen, const Shown& expected);

// The view of kShownUser scrubbed to `time`, the payload queries up to it,
// and the video track's Init packet.
Shown shown_at(ReaderCore& reader, int64_t time);

// The frames (ids and packets) a decoder is handed for the RenderedGame
// frame of `time`; empty when the query fails or finds none.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> video_at(ReaderCore& reader, int64_t time);

// Whether the reader holds a RenderedGame key frame rendered at `time`.
bool key_frame_at(const ReaderCore& reader, int64_t time);

// A reader that has read all of `bytes` (a failed read fails the test).
std::unique_ptr<ReaderCore> reader_of(const std::vector<uint8_t>& bytes);

}  // namespace tamsil::testing
