/*
 * Walks a layout's field list in order, moving data between a C record addressed by byte offsets
 * and a packed run of stored bytes. Encoding checks once that the longest form fits and then
 * writes without further bounds checks; decoding checks the bytes left field by field. The stored
 * form carries no names or lengths, so both switches must treat a kind alike, or every field after
 * it is misread. Conditions are looked up in the C record itself, so decoding relies on earlier
 * fields having been written there.
 */
#include "core/field_codec.hpp"

#include <bit>
#include <cstring>

#include "common/str_cat.hpp"
#include "stream/endian.hpp"

namespace tamsil {

namespace {

// A value of the caller's record, in host byte order.
template <class T>
T load_host(const uint8_t* c) {
  // Copied with memcpy because a byte pointer into the record promises neither T's alignment nor
  // an access the aliasing rules allow.
  T value;
  std::memcpy(&value, c, sizeof(T));
  return value;
}

template <class T>
void store_host(uint8_t* c, T value) {
  std::memcpy(c, &value, sizeof(T));
}

// A run of `count` values of T from the record to the stored form and back;
// on a little-endian host both forms are the same bytes.
template <class T>
uint8_t* put_run(uint8_t* w, const uint8_t* c, size_t count) {
  // One copy moves the whole run here; otherwise the loop converts each element. Both paths return
  // the position just past the run.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(w, c, count * sizeof(T));
    return w + count * sizeof(T);
  }
  for (size_t i = 0; i < count; ++i, w += sizeof(T), c += sizeof(T)) {
    store_le<T>(w, load_host<T>(c));
  }
  return w;
}

// Unlike put_run this returns no position, since decode_fields has already moved past these bytes
// in take.
template <class T>
void get_run(const uint8_t* r, uint8_t* c, size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(c, r, count * sizeof(T));
    return;
  }
  for (size_t i = 0; i < count; ++i, r += sizeof(T), c += sizeof(T)) {
    store_host<T>(c, load_le<T>(r));
  }
}

Error unexpected_end() { return Error::message(std::string(record_messages::kUnexpectedEnd)); }

}  // namespace

Status encode_fields(const RecordLayout& layout, const void* record, std::span<uint8_t> out) {
  // This one check covers the whole loop: max_encoded sums the longest form of each field, so the
  // cases advance w without looking at the end.
  TAMSIL_CHECK(out.size() >= layout.max_encoded, "record encoding: slot shorter than the record");
  const auto* c = static_cast<const uint8_t*>(record);
  uint8_t* const begin = out.data();
  uint8_t* w = begin;
  for (const FieldSpec& f : layout.fields) {
    const uint8_t* at = c + f.c_offset;
    switch (f.kind) {
      case FieldKind::U8:
        std::memcpy(w, at, f.count);
        w += f.count;
        break;
      case FieldKind::U32:
      case FieldKind::F32:  // a float's bits travel as a u32, never as a float value
        w = put_run<uint32_t>(w, at, f.count);
        break;
      case FieldKind::U64:
        w = put_run<uint64_t>(w, at, f.count);
        break;
      case FieldKind::Bool:
        // Any nonzero byte becomes 1, so 0xFF in the record is stored as 1, which the decoder
        // accepts.
        for (size_t i = 0; i < f.count; ++i) *w++ = at[i] != 0 ? 1 : 0;
        break;
      case FieldKind::Enum: {
        const std::optional<uint32_t> index = f.variants->index_of(load_host<uint32_t>(at));
        if (!index) {
          // Earlier fields are already in the output, so clearing starts at begin and not at w.
          std::memset(begin, 0, out.size());
          return Error::message(std::string(record_messages::kMismatchingParameters));
        }
        store_le<uint32_t>(w, *index);
        w += 4;
        break;
      }
      case FieldKind::OptionalU32:
      case FieldKind::OptionalU64: {
        const bool present = c[f.aux_offset] != 0;
        *w++ = present ? 1 : 0;
        if (present) {
          w = f.kind == FieldKind::OptionalU32 ? put_run<uint32_t>(w, at, 1)
                                               : put_run<uint64_t>(w, at, 1);
        }
        break;
      }
      case FieldKind::U32If:
        // Compares the C value in the record, even if the condition is an enumeration stored as an
        // index. When it differs, nothing is written, not even a tag.
        if (load_host<uint32_t>(c + f.aux_offset) == f.aux_value) w = put_run<uint32_t>(w, at, 1);
        break;
    }
  }
  // Clears the unused tail, so old slot bytes do not survive. A lone absent optional writes 1
  // byte, which leaves 15 to clear in a 16-byte slot.
  std::memset(w, 0, out.size() - static_cast<size_t>(w - begin));
  return ok_status();
}

Status decode_fields(const RecordLayout& layout, std::span<const uint8_t> in, void* record) {
  auto* c = static_cast<uint8_t*>(record);
  const uint8_t* r = in.data();
  size_t left = in.size();
  // Takes `n` bytes of the input, or reports that they are not there.
  auto take = [&](size_t n) -> const uint8_t* {
    // A refused request leaves r and left unchanged.
    if (left < n) return nullptr;
    const uint8_t* p = r;
    r += n;
    left -= n;
    return p;
  };
  for (const FieldSpec& f : layout.fields) {
    uint8_t* at = c + f.c_offset;
    switch (f.kind) {
      case FieldKind::U8: {
        const uint8_t* p = take(f.count);
        if (p == nullptr) return unexpected_end();
        std::memcpy(at, p, f.count);
        break;
      }
      case FieldKind::U32:
      case FieldKind::F32: {
        const uint8_t* p = take(size_t{4} * f.count);
        if (p == nullptr) return unexpected_end();
        get_run<uint32_t>(p, at, f.count);
        break;
      }
      case FieldKind::U64: {
        const uint8_t* p = take(size_t{8} * f.count);
        if (p == nullptr) return unexpected_end();
        get_run<uint64_t>(p, at, f.count);
        break;
      }
      case FieldKind::Bool: {
        // The bytes that are there are checked first: a bad boolean ahead of
        // the end of the data is the fault reported.
        const size_t present = left < f.count ? left : f.count;
        // Peeks through r, which take has not moved yet. With a count of 3 and only the bytes 1
        // and 7 left, the 7 is reported, not the missing third byte.
        for (size_t i = 0; i < present; ++i) {
          if (r[i] > 1) return Error::message(cat("Invalid boolean value ", r[i]));
        }
        const uint8_t* p = take(f.count);
        if (p == nullptr) return unexpected_end();
        std::memcpy(at, p, f.count);
        break;
      }
      case FieldKind::Enum: {
        const uint8_t* p = take(4);
        if (p == nullptr) return unexpected_end();
        const uint32_t index = load_le<uint32_t>(p);
        // Must come before the table lookup, which has no bounds check. ShapeType has 5 variants,
        // so index 4 gives ShapeType_Sphere and 5 is refused.
        if (index >= f.variants->count()) {
          return Error::message(cat("Invalid value ", index, ", expected variant index 0 <= i < ",
                                    f.variants->count()));
        }
        store_host<uint32_t>(at, f.variants->c_values[index]);
        break;
      }
      case FieldKind::OptionalU32:
      case FieldKind::OptionalU64: {
        const uint8_t* tag = take(1);
        if (tag == nullptr) return unexpected_end();
        if (*tag > 1) return Error::message(cat("Invalid option tag ", *tag));
        c[f.aux_offset] = *tag;
        const size_t width = c_width(f.kind);
        if (*tag == 0) {
          // Overwrites whatever the caller's record held, so an absent value reads as 0.
          std::memset(at, 0, width);
          break;
        }
        const uint8_t* p = take(width);
        if (p == nullptr) return unexpected_end();
        if (width == 4) {
          get_run<uint32_t>(p, at, 1);
        } else {
          get_run<uint64_t>(p, at, 1);
        }
        break;
      }
      case FieldKind::U32If: {
        // Reads the condition from the output record, where this loop has already put it in host
        // order; an enumeration is a C value again by now, so aux_value means the same as in the
        // encoder.
        if (load_host<uint32_t>(c + f.aux_offset) != f.aux_value) {
          store_host<uint32_t>(at, 0);
          break;
        }
        const uint8_t* p = take(4);
        if (p == nullptr) return unexpected_end();
        get_run<uint32_t>(p, at, 1);
        break;
      }
    }
  }
  return ok_status();
}

}  // namespace tamsil
