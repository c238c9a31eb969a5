/*
 * Carries a track description from a registration request to its stored 96-byte form and back. A
 * DescriptorSpec comes from make, which applies the identifier rule, or from from_ffi, which takes
 * a C description. DescriptorRecord::from_spec then checks the lengths and copies the borrowed
 * names into fixed fields, so the record no longer depends on the caller's strings. encode and
 * decode mirror each other's offsets and must change together.
 */
#include "stream/format/descriptor.hpp"

#include <cstring>

#include "common/str_cat.hpp"
#include "stream/endian.hpp"
#include "stream/messages.hpp"

namespace tamsil {

namespace {

// Uppercase letters, hyphens and bytes from 0x80 up all fail, whether char is signed or not.
bool is_identifier_byte(char c) {
  return (c >= '0' && c <= '9') || c == '_' || (c >= 'a' && c <= 'z');
}

bool is_identifier(std::string_view name) {
  for (char c : name) {
    if (!is_identifier_byte(c)) return false;
  }
  return true;
}

// [97, 98] for "ab", [] for "".
std::string byte_list(std::string_view name) {
  std::string out = "[";
  for (size_t i = 0; i < name.size(); ++i) {
    if (i > 0) out += ", ";
    // Goes through uint8_t because char may be signed: byte E9 prints as 233, where a direct cast
    // could give 4294967273.
    out += std::to_string(static_cast<unsigned>(static_cast<uint8_t>(name[i])));
  }
  out += ']';
  return out;
}

// The view points into the record's own field and is valid only while that record lives. It ends
// at the stored length, not at a zero byte, because a 32-byte name has no padding after it.
std::string_view name_view(const FixedName& name, uint8_t length) {
  TAMSIL_CHECK(length <= kNameSize, "DescriptorRecord: name length above 32");
  return std::string_view(reinterpret_cast<const char*>(name.data()), length);
}

}  // namespace

Result<FixedName> fixed_name(std::string_view name) {
  if (name.size() > kNameSize) return Error::message(std::string(kMismatchingParameters));
  FixedName out{};
  // An empty view may have a null pointer, which memcpy must not be given even for 0 bytes. The
  // padding is already zero from the initialisation above.
  if (!name.empty()) std::memcpy(out.data(), name.data(), name.size());
  return out;
}

Result<DescriptorSpec> DescriptorSpec::make(std::string_view cls, std::string_view prop,
                                            uint64_t entity_id, uint64_t user,
                                            uint32_t well_known_type, uint16_t len) {
  if (!is_identifier(cls) || !is_identifier(prop)) {
    return Error::message(
        cat("Invalid identifier provided ", byte_list(cls), " or ", byte_list(prop)));
  }
  return DescriptorSpec{cls, prop, entity_id, user, well_known_type, len};
}

Result<DescriptorSpec> DescriptorSpec::make_untyped(std::string_view cls, std::string_view prop,
                                                    uint64_t entity_id, uint64_t user,
                                                    uint16_t len) {
  return make(cls, prop, entity_id, user, WellKnownType_Unknown, len);
}

Result<DescriptorSpec> DescriptorSpec::from_ffi(const Descriptor& descriptor) {
  // Both null tests must come before the spec is built, because making a string_view from a char
  // pointer searches for its NUL.
  if (descriptor.cls == nullptr) return Error::message("Class not set");
  if (descriptor.prop == nullptr) return Error::message("Prop not set");
  // A value beyond the enumeration would be stored as a type no reader knows.
  if (static_cast<uint32_t>(descriptor.well_known_type) > WellKnownType_F32) {
    return Error::message(std::string(kMismatchingParameters));
  }
  return DescriptorSpec{descriptor.cls,
                        descriptor.prop,
                        descriptor.entity_id,
                        descriptor.user,
                        static_cast<uint32_t>(descriptor.well_known_type),
                        descriptor.len};
}

Result<DescriptorRecord> DescriptorRecord::from_spec(const DescriptorSpec& spec, uint32_t id) {
  DescriptorRecord record;
  // These two calls also limit each name to 32 bytes, which is why the casts of the sizes to
  // uint8_t below cannot cut anything off.
  record.cls = TAMSIL_TRY(fixed_name(spec.cls));
  record.prop = TAMSIL_TRY(fixed_name(spec.prop));
  // A track of 0-byte elements could hold no sample and would make every
  // reader divide by zero.
  if (spec.len == 0) return Error::message(std::string(kMismatchingParameters));
  record.entity_id = spec.entity_id;
  record.user = spec.user;
  // The element length is kept in the handle alone; the record has no separate field for it.
  record.handle = make_handle(id, spec.len);
  record.well_known_type = spec.well_known_type;
  record.class_length = static_cast<uint8_t>(spec.cls.size());
  record.prop_length = static_cast<uint8_t>(spec.prop.size());
  return record;
}

std::string_view DescriptorRecord::class_name() const { return name_view(cls, class_length); }

std::string_view DescriptorRecord::prop_name() const { return name_view(prop, prop_length); }

// `out` must have room for 96 bytes. All of them are written, including name padding and the
// reserved pair, so nothing left in the buffer reaches the stream.
void DescriptorRecord::encode(uint8_t* out) const {
  std::memcpy(out, cls.data(), kNameSize);
  std::memcpy(out + 32, prop.data(), kNameSize);
  store_le(out + 64, entity_id);
  store_le(out + 72, user);
  store_le(out + 80, handle_to_u64(handle));
  store_le(out + 88, well_known_type);
  out[92] = class_length;
  out[93] = prop_length;
  out[94] = 0;
  out[95] = 0;
}

Result<DescriptorRecord> DescriptorRecord::decode(const uint8_t* in) {
  DescriptorRecord record;
  record.class_length = in[92];
  record.prop_length = in[93];
  // Tested before the names are copied, because class_name and prop_name treat a length above 32
  // as an internal fault. A damaged record is thus reported as an error here: 32 passes, 33 does
  // not.
  if (record.class_length > kNameSize || record.prop_length > kNameSize) {
    return Error::message(std::string(kRecordingCorrupt));
  }
  std::memcpy(record.cls.data(), in, kNameSize);
  std::memcpy(record.prop.data(), in + 32, kNameSize);
  record.entity_id = load_le<uint64_t>(in + 64);
  record.user = load_le<uint64_t>(in + 72);
  record.handle = handle_from_u64(load_le<uint64_t>(in + 80));
  record.well_known_type = load_le<uint32_t>(in + 88);
  return record;
}

}  // namespace tamsil
