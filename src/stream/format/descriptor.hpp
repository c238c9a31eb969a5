// Track descriptions: the registration request (DescriptorSpec), the 32-byte
// name fields, and the 96-byte DescriptorRecord stored in descriptors records.
//
// DescriptorRecord layout (little-endian, no padding):
//   0 class name[32] (zero-padded)   32 prop name[32]   64 entity_id u64
//   72 user u64   80 handle (u64 form)   88 well_known_type u32
//   92 class length u8   93 prop length u8   94 two reserved zero bytes
// decode() checks only the two name lengths (at most 32, "Recording corrupt"
// otherwise): the names' characters, the padding and the reserved bytes are
// taken as they are.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/result.hpp"
#include "stream/track_handle.hpp"
#include "tamsil.h"

namespace tamsil {

inline constexpr size_t kNameSize = 32;
using FixedName = std::array<uint8_t, kNameSize>;

// `name` padded with zero bytes to 32; "Mismatching parameters." when longer.
Result<FixedName> fixed_name(std::string_view name);

// A request to register a track. It borrows the two names for the length of
// the registration call.
struct DescriptorSpec {
  std::string_view cls;
  std::string_view prop;
  uint64_t entity_id = 0;
  uint64_t user = 0;
  uint32_t well_known_type = WellKnownType_Unknown;
  uint16_t len = 0;

  // Checks the identifier rule: every byte of cls, then of prop, is 0-9, _ or
  // a-z (empty names pass, lengths are checked at registration). Otherwise
  // "Invalid identifier provided [..] or [..]" with both names as lists of
  // their byte values.
  static Result<DescriptorSpec> make(std::string_view cls, std::string_view prop,
                                     uint64_t entity_id, uint64_t user, uint32_t well_known_type,
                                     uint16_t len);
  // make() with the well-known type Unknown.
  static Result<DescriptorSpec> make_untyped(std::string_view cls, std::string_view prop,
                                             uint64_t entity_id, uint64_t user, uint16_t len);
  // A caller's description: the names are the bytes before their NUL, without
  // the identifier rule. "Class not set" for a null cls, then "Prop not set",
  // then "Mismatching parameters." for a well-known type beyond F32.
  static Result<DescriptorSpec> from_ffi(const Descriptor& descriptor);
};

struct DescriptorRecord {
  static constexpr size_t kSize = 96;

  FixedName cls{};
  FixedName prop{};
  uint64_t entity_id = 0;
  uint64_t user = 0;
  TrackHandle handle{};
  uint32_t well_known_type = 0;
  uint8_t class_length = 0;
  uint8_t prop_length = 0;

  // The record of a registration: the names in their fixed fields ("Mismatching
  // parameters." when one is longer than 32 bytes, or when the element length
  // is 0), the handle {len, 0, 0, id}.
  static Result<DescriptorRecord> from_spec(const DescriptorSpec& spec, uint32_t id);

  std::string_view class_name() const;
  std::string_view prop_name() const;

  void encode(uint8_t* out) const;
  static Result<DescriptorRecord> decode(const uint8_t* in);
};

}  // namespace tamsil
