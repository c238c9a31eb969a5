/*
 * Turns an API description into one byte string and hashes that string into the guard value.
 * guard_stream walks the types, functions and constants in turn, and append_type_record is the
 * centre: it calls itself through arrays, pointers, fields and signatures until it reaches types
 * that hold no others. The helpers share only the out string, to which they append without reading
 * it back. The order, width and terminator of the writes are therefore part of the format, and
 * changing one changes the guard value of descriptions that use it.
 */
#include "describe/guard_encoding.hpp"

#include <bit>
#include <cstdint>
#include <type_traits>

#include "common/siphash.hpp"

namespace tamsil::describe {

namespace {

// Shifting instead of copying memory gives the same bytes on hosts of either byte order: 0x0102
// becomes 02 01 followed by six zero bytes.
void number(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The byte 0xFF never occurs in valid UTF-8, so for such strings it marks the end without doubt:
// "ab", "c" gives 61 62 FF 63 FF, while "a", "bc" gives 61 FF 62 63 FF. An empty string is the
// single byte FF.
void text(std::string& out, std::string_view s) {
  out.append(s);
  out.push_back(static_cast<char>(0xff));
}

// The count keeps no documentation apart from one empty line: the first is the number 0 alone, the
// second the number 1 and then FF.
void lines(std::string& out, const DocLines& doc) {
  number(out, doc.size());
  for (const std::string& line : doc.lines) text(out, line);
}

void variant_record(std::string& out, const VariantDescription& variant) {
  text(out, variant.name);
  number(out, variant.value);
  lines(out, variant.doc);
}

void enum_record(std::string& out, const EnumRecord& record) {
  text(out, record.name);
  number(out, record.variants.size());
  for (const VariantDescription& variant : record.variants) variant_record(out, variant);
  lines(out, record.doc);
  text(out, record.ns);
}

void struct_record(std::string& out, const StructRecord& record) {
  text(out, record.name);
  number(out, record.fields.size());
  for (const FieldDescription& field : record.fields) append_field_record(out, field);
  lines(out, record.doc);
  text(out, record.ns);
}

// The result comes last and has no name. The parameter and result types are dereferenced
// unchecked, so a signature must have them all set.
void signature_record(std::string& out, const Signature& signature) {
  number(out, signature.params.size());
  for (const ParameterDescription& param : signature.params) {
    text(out, param.name);
    append_type_record(out, *param.type);
  }
  append_type_record(out, *signature.result);
}

// Slice, SliceMut and Option payloads have the same shape, one struct record, so the kind number
// written first is what tells them apart. An error enum writes its success variant a second time,
// after the full enum record.
void pattern_payload(std::string& out, const PatternType& pattern) {
  number(out, static_cast<uint64_t>(pattern.kind()));
  if (const auto* e = std::get_if<ErrorEnumPattern>(&pattern.value)) {
    enum_record(out, e->enumeration);
    variant_record(out, e->success);
  } else if (const auto* s = std::get_if<SlicePattern>(&pattern.value)) {
    struct_record(out, s->structure);
  } else if (const auto* s = std::get_if<SliceMutPattern>(&pattern.value)) {
    struct_record(out, s->structure);
  } else if (const auto* o = std::get_if<OptionPattern>(&pattern.value)) {
    struct_record(out, o->structure);
  } else if (const auto* c = std::get_if<CallbackPattern>(&pattern.value)) {
    text(out, c->name);
    signature_record(out, c->signature);
  }
  // AsciiString, GuardValue and Bool carry nothing.
}

template <class T>
void little_endian(std::string& out, T value) {
  using Bits = std::conditional_t<
      sizeof(T) == 1, uint8_t,
      std::conditional_t<sizeof(T) == 2, uint16_t,
                         std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  // Going through an unsigned type of the same width avoids sign extension and exposes the bits of
  // floats: the 32-bit integer -1 gives FF FF FF FF, and 1.0f gives 00 00 80 3F.
  const auto bits = std::bit_cast<Bits>(value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<char>((static_cast<uint64_t>(bits) >> (8 * i)) & 0xff));
  }
}

}  // namespace

// The kind number comes first, so a const pointer to a primitive takes 24 bytes: pointer kind,
// primitive kind, primitive code. The recursion follows element, pointee, field and signature
// types, so a description must not lead back to itself.
void append_type_record(std::string& out, const TypeDescription& type) {
  number(out, static_cast<uint64_t>(type.kind()));
  std::visit(
      [&out](const auto& member) {
        using M = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<M, PrimitiveType>) {
          number(out, static_cast<uint64_t>(member.kind));
        } else if constexpr (std::is_same_v<M, ArrayType>) {
          append_type_record(out, *member.element);
          number(out, member.length);
        } else if constexpr (std::is_same_v<M, EnumRecord>) {
          enum_record(out, member);
        } else if constexpr (std::is_same_v<M, OpaqueRecord>) {
          text(out, member.name);
          lines(out, member.doc);
          text(out, member.ns);
        } else if constexpr (std::is_same_v<M, StructRecord>) {
          struct_record(out, member);
        } else if constexpr (std::is_same_v<M, FnPointerType>) {
          signature_record(out, member.signature);
        } else if constexpr (std::is_same_v<M, ConstPointerType> ||
                             std::is_same_v<M, MutPointerType>) {
          append_type_record(out, *member.pointee);
        } else {
          // A new alternative of the type variant stops the build here until it gets a branch of
          // its own, instead of being written as a pattern.
          static_assert(std::is_same_v<M, PatternType>);
          pattern_payload(out, member);
        }
      },
      type.value);
}

// The visibility stands between the name and the type, so changing it alone changes the record.
void append_field_record(std::string& out, const FieldDescription& field) {
  text(out, field.name);
  number(out, static_cast<uint64_t>(field.visibility));
  append_type_record(out, *field.type);
  lines(out, field.doc);
}

void append_function_record(std::string& out, const FunctionDescription& function) {
  text(out, function.name);
  lines(out, function.doc);
  text(out, function.ns);
  signature_record(out, function.signature);
}

void append_constant_record(std::string& out, const ConstantDescription& constant) {
  text(out, constant.name);
  std::visit(
      [&out](auto value) {
        using V = decltype(value);
        if constexpr (std::is_same_v<V, bool>) {
          out.push_back(value ? 1 : 0);
        } else {
          // After its name, the f32 constant 1.0 takes 12 bytes: the number 4 in eight bytes, then
          // 00 00 80 3F. An integer of the same width takes only its four bytes.
          if constexpr (std::is_floating_point_v<V>) number(out, sizeof(V));
          little_endian(out, value);
        }
      },
      constant.value);
}

std::string guard_stream(const ApiDescription& api) {
  std::string out;
  for (const TypeDescription& type : api.types) append_type_record(out, type);
  for (const FunctionDescription& function : api.functions) append_function_record(out, function);
  for (const ConstantDescription& constant : api.constants) append_constant_record(out, constant);
  return out;
}

// Nothing is cached: each call rebuilds the whole stream and passes it to the hasher in one
// update. Documentation is part of the stream, so rewording a single line is enough to change the
// input of the hash.
uint64_t ApiDescription::hash() const {
  SipHasher hasher(kSipHash13, 0, 0);
  hasher.update(guard_stream(*this));
  return hasher.finish();
}

}  // namespace tamsil::describe
