// Stored form of a fixed-layout record, described as data.
//
// A RecordLayout lists the fields of a C record in declaration order: where
// each sits in the C object, what kind it is and how many consecutive
// elements it has. One encoder and one decoder walk that list:
//
//  - encode_fields writes the fields one after the other, little endian, with
//    no names, lengths or gaps, then zero bytes up to the end of the output
//    span (the channel's slot). Floats keep their bit patterns (NaN payloads
//    and -0 survive); booleans are read from the record as bytes and stored as
//    0 or 1; an enumeration is stored as its variant index, and a value that
//    has no variant is refused with "Mismatching parameters." (the output is
//    then all zeros). An output span shorter than the layout's longest stored
//    form is an internal fault: slot sizes are constants of the channel table.
//  - decode_fields reads the same fields from the start of its input span and
//    never looks at bytes after the last one. It fails, at the first field
//    that breaks a rule, with "Unexpected end of data" (fewer bytes left than
//    the field needs), "Invalid boolean value N" (a boolean byte other than 0
//    or 1), "Invalid value N, expected variant index 0 <= i < K" (an index not
//    below the enumeration's variant count) or "Invalid option tag N" (an
//    option tag other than 0 or 1). These are plain errors of a damaged
//    record, not end-of-stream marks. On failure the fields decoded so far
//    stay written in the output record.
//
// Neither function allocates on success.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "common/fault.hpp"
#include "common/result.hpp"
#include "core/enum_variants.hpp"

namespace tamsil {

enum class FieldKind : uint8_t {
  U8,           // `count` bytes, stored as they are
  U32,          // `count` u32 values
  U64,          // `count` u64 values
  F32,          // `count` floats, as their IEEE 754 bit patterns
  Bool,         // `count` boolean bytes, stored as 0 or 1
  Enum,         // one u32 C value, stored as its variant index in `variants`
  OptionalU32,  // presence byte at `aux_offset`, value at `c_offset`: tag byte, then the value
  OptionalU64,  //   only when present
  U32If,        // one u32, stored only when the u32 at `aux_offset` (an earlier field) is
                //   `aux_value`; decoded as 0 otherwise
};

struct FieldSpec {
  FieldKind kind;
  uint16_t count;                // consecutive elements in the C record and in the stored form
  uint16_t c_offset;             // C offset of the (first) element
  uint16_t aux_offset;           // OptionalU32/U64: the presence byte; U32If: the condition's u32
  uint32_t aux_value;            // U32If: the value that makes the field present
  const EnumVariants* variants;  // Enum only: set from a reference, never null
};

// Bytes of one element in the C record.
constexpr size_t c_width(FieldKind kind) {
  switch (kind) {
    case FieldKind::U8:
    case FieldKind::Bool:
      return 1;
    case FieldKind::U32:
    case FieldKind::F32:
    case FieldKind::Enum:
    case FieldKind::OptionalU32:
    case FieldKind::U32If:
      return 4;
    case FieldKind::U64:
    case FieldKind::OptionalU64:
      return 8;
  }
  return 0;
}

// Bytes of the longest stored form of a field (all its elements, with the
// option tag and with a present conditional value).
constexpr size_t max_stored_width(const FieldSpec& field) {
  switch (field.kind) {
    case FieldKind::OptionalU32:
    case FieldKind::OptionalU64:
      return 1 + c_width(field.kind);
    default:
      return c_width(field.kind) * field.count;
  }
}

namespace field_detail {
constexpr uint16_t narrow(size_t value) {
  if (value > 0xFFFF) internal_fault("record layout: offset out of range");
  return static_cast<uint16_t>(value);
}
constexpr FieldSpec scalar(FieldKind kind, size_t offset, size_t count) {
  return FieldSpec{kind, narrow(count), narrow(offset), 0, 0, nullptr};
}
}  // namespace field_detail

// Builders of field lists, with offsets relative to the record being described.
constexpr FieldSpec u8s(size_t offset, size_t count = 1) {
  return field_detail::scalar(FieldKind::U8, offset, count);
}
constexpr FieldSpec u32s(size_t offset, size_t count = 1) {
  return field_detail::scalar(FieldKind::U32, offset, count);
}
constexpr FieldSpec u64s(size_t offset, size_t count = 1) {
  return field_detail::scalar(FieldKind::U64, offset, count);
}
constexpr FieldSpec f32s(size_t offset, size_t count = 1) {
  return field_detail::scalar(FieldKind::F32, offset, count);
}
constexpr FieldSpec bools(size_t offset, size_t count = 1) {
  return field_detail::scalar(FieldKind::Bool, offset, count);
}
constexpr FieldSpec enumeration(size_t offset, const EnumVariants& variants) {
  return FieldSpec{FieldKind::Enum, 1, field_detail::narrow(offset), 0, 0, &variants};
}
constexpr FieldSpec optional_u32(size_t value_offset, size_t presence_offset) {
  return FieldSpec{FieldKind::OptionalU32,
                   1,
                   field_detail::narrow(value_offset),
                   field_detail::narrow(presence_offset),
                   0,
                   nullptr};
}
constexpr FieldSpec optional_u64(size_t value_offset, size_t presence_offset) {
  return FieldSpec{FieldKind::OptionalU64,
                   1,
                   field_detail::narrow(value_offset),
                   field_detail::narrow(presence_offset),
                   0,
                   nullptr};
}
constexpr FieldSpec u32_if(size_t offset, size_t condition_offset, uint32_t condition_value) {
  return FieldSpec{FieldKind::U32If,
                   1,
                   field_detail::narrow(offset),
                   field_detail::narrow(condition_offset),
                   condition_value,
                   nullptr};
}

template <class... F>
constexpr std::array<FieldSpec, sizeof...(F)> fields(F... specs) {
  return {specs...};
}

// The fields of a nested record placed at `base` inside its parent.
template <size_t N>
constexpr std::array<FieldSpec, N> at(size_t base, const std::array<FieldSpec, N>& nested) {
  std::array<FieldSpec, N> out = nested;
  for (FieldSpec& f : out) {
    f.c_offset = field_detail::narrow(base + f.c_offset);
    if (f.kind == FieldKind::OptionalU32 || f.kind == FieldKind::OptionalU64 ||
        f.kind == FieldKind::U32If) {
      f.aux_offset = field_detail::narrow(base + f.aux_offset);
    }
  }
  return out;
}

// The concatenation of field lists, in argument order.
template <size_t... N>
constexpr std::array<FieldSpec, (N + ...)> join(const std::array<FieldSpec, N>&... parts) {
  std::array<FieldSpec, (N + ...)> out{};
  size_t i = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + i), i += parts.size()), ...);
  return out;
}

namespace field_detail {
constexpr bool is_plain_run(FieldKind kind) {
  return kind == FieldKind::U8 || kind == FieldKind::U32 || kind == FieldKind::U64 ||
         kind == FieldKind::F32 || kind == FieldKind::Bool;
}
// Whether `next` continues `run` in the C record as well as in the stored form.
constexpr bool continues(const FieldSpec& run, const FieldSpec& next) {
  return is_plain_run(run.kind) && next.kind == run.kind &&
         next.c_offset == run.c_offset + c_width(run.kind) * run.count;
}
}  // namespace field_detail

// The number of fields left once neighbours that continue each other merge.
template <size_t N>
constexpr size_t merged_count(const std::array<FieldSpec, N>& specs) {
  size_t count = 0;
  for (size_t i = 0; i < N; ++i) {
    if (i == 0 || !field_detail::continues(specs[i - 1], specs[i])) ++count;
  }
  return count;
}

// The same stored form with fewer fields: consecutive fields of one plain
// kind that lie back to back in the C record become one run (the three floats
// of a point, the eleven buttons of a controller). M is merged_count(specs).
template <size_t M, size_t N>
constexpr std::array<FieldSpec, M> merge_runs(const std::array<FieldSpec, N>& specs) {
  std::array<FieldSpec, M> out{};
  size_t m = 0;
  for (size_t i = 0; i < N; ++i) {
    if (m > 0 && field_detail::continues(out[m - 1], specs[i])) {
      out[m - 1].count = field_detail::narrow(out[m - 1].count + specs[i].count);
    } else {
      out[m++] = specs[i];
    }
  }
  return out;
}

struct RecordLayout {
  std::string_view name;
  std::span<const FieldSpec> fields;
  uint16_t c_size;       // sizeof the C record
  uint16_t max_encoded;  // bytes of the longest stored form
  uint16_t min_encoded;  // bytes of the shortest stored form (absent options and conditions)
};

// A layout for the C record type T. Checked while compiling: every field lies
// inside T, its condition or presence byte too, and a condition names an
// earlier field.
template <class T>
constexpr RecordLayout make_layout(std::string_view name, std::span<const FieldSpec> specs) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>);
  size_t max_len = 0;
  size_t min_len = 0;
  for (size_t i = 0; i < specs.size(); ++i) {
    const FieldSpec& f = specs[i];
    if (f.count == 0 || f.c_offset + c_width(f.kind) * f.count > sizeof(T)) {
      internal_fault("record layout: field outside its record");
    }
    if ((f.kind == FieldKind::OptionalU32 || f.kind == FieldKind::OptionalU64) &&
        (f.count != 1 || f.aux_offset + 1u > sizeof(T))) {
      internal_fault("record layout: presence byte outside its record");
    }
    if (f.kind == FieldKind::U32If) {
      bool earlier = false;
      for (size_t j = 0; j < i; ++j) {
        earlier = earlier || (specs[j].c_offset == f.aux_offset && c_width(specs[j].kind) == 4);
      }
      if (!earlier || f.count != 1) internal_fault("record layout: condition on no earlier field");
    }
    max_len += max_stored_width(f);
    switch (f.kind) {
      case FieldKind::OptionalU32:
      case FieldKind::OptionalU64:
        min_len += 1;
        break;
      case FieldKind::U32If:
        break;
      default:
        min_len += max_stored_width(f);
    }
  }
  return RecordLayout{name, specs, field_detail::narrow(sizeof(T)), field_detail::narrow(max_len),
                      field_detail::narrow(min_len)};
}

namespace record_messages {
inline constexpr std::string_view kMismatchingParameters = "Mismatching parameters.";
inline constexpr std::string_view kUnexpectedEnd = "Unexpected end of data";
}  // namespace record_messages

// Encodes the C record at `record` (of the layout's type) into `out`; see above.
Status encode_fields(const RecordLayout& layout, const void* record, std::span<uint8_t> out);

// Decodes the stored form at the start of `in` into the C record at `record`.
Status decode_fields(const RecordLayout& layout, std::span<const uint8_t> in, void* record);

}  // namespace tamsil
