#include "core/channel_table.hpp"

#include <cstring>

#include "common/fault.hpp"

namespace tamsil {

const Channel* find_channel(std::string_view cls, std::string_view prop) {
  for (const Channel& c : kChannels) {
    if (c.cls == cls && c.prop == prop) return &c;
  }
  return nullptr;
}

uint64_t track_entity_id(const Channel& channel, const void* record) {
  const auto* at = static_cast<const uint8_t*>(record) + channel.key.c_offset;
  switch (channel.key.kind) {
    case TrackKeyKind::User:
      return 0;
    case TrackKeyKind::U64Field: {
      uint64_t id;
      std::memcpy(&id, at, sizeof id);
      return id;
    }
    case TrackKeyKind::U32Field: {
      uint32_t value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    case TrackKeyKind::U8Field:
      return *at;
    case TrackKeyKind::Video:
      break;
  }
  internal_fault("track key: a video track's entity comes from its video track value");
}

}  // namespace tamsil
