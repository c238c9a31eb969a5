// Helpers of the record encoding tests: slots, hex byte strings, and records
// built inside zeroed storage so that whole objects compare with memcmp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel_table.hpp"
#include "core/record_codecs.hpp"

namespace tamsil::testing {

using Bytes = std::vector<uint8_t>;

// "03 00 ff" -> {0x03, 0x00, 0xff}
inline Bytes hex(std::string_view text) {
  Bytes out;
  std::string digits;
  for (char ch : text) {
    if (ch == ' ') continue;
    digits += ch;
    if (digits.size() == 2) {
      out.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return out;
}

inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes zeros(size_t n) { return Bytes(n, 0); }

// A record with every field zero. Its padding bytes are not defined once it
// is returned: small records travel in registers.
template <class T>
T zeroed() {
  T value;
  std::memset(static_cast<void*>(&value), 0, sizeof(T));
  return value;
}

// Zeros every byte of `value`, padding included, in place.
template <class T>
void clear(T& value) {
  std::memset(static_cast<void*>(&value), 0, sizeof(T));
}

template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The record encoded into its channel's slot; the slot starts out dirty, so a
// byte the encoder does not write shows up.
template <class T>
Bytes encode_slot(const T& record) {
  Bytes slot(channel_of<T>().slot, 0xAA);
  const Status status = encode_record(record, slot);
  EXPECT_TRUE(status.ok()) << status.error().render();
  return slot;
}

inline std::string error_text(const Status& status) {
  return status.ok() ? std::string("ok") : status.error().message();
}

template <class T>
std::string decode_error(const Bytes& bytes) {
  T out = zeroed<T>();
  return error_text(decode_record_into<T>(bytes, out));
}

// A frame descriptor of an H.264 1920x1080 track; depends_on is absent when
// it is kNoFrame.
inline constexpr uint32_t kNoFrame = 0xFFFFFFFF;

inline VideoFrameDescriptor video_frame(uint32_t type, uint32_t id, int64_t time,
                                        uint32_t depends_on = kNoFrame,
                                        uint32_t track = VideoTrack_RenderedGame) {
  VideoFrameDescriptor f = zeroed<VideoFrameDescriptor>();
  f.track = static_cast<VideoTrack>(track);
  f.format = VideoFormat_CommonVideoH264v1;
  f.dimensions = {1920, 1080};
  f.common_meta.frame_type = static_cast<FrameType>(type);
  f.common_meta.frame_id = id;
  f.common_meta.rendered_time = time;
  if (depends_on != kNoFrame) f.common_meta.depends_on = Optionu32{depends_on, 1};
  return f;
}

}  // namespace tamsil::testing
