// The description engine: one row per C type of the public header, walked by
// one builder per kind of row.
//
// type_description<T>() describes the C type T:
//  - void and the fixed-width arithmetic types are primitives (bool is the
//    one-byte boolean; a field stored as uint8_t but meaning a boolean says so
//    in its row);
//  - const char* is the AsciiString pattern; any other const T* is a read
//    pointer and T* a read-write pointer, T** a pointer to a pointer;
//  - T[N] is an array of N elements;
//  - everything else is described by its row, a specialisation of Describe<T>
//    made by one of the TAMSIL_DESCRIBE_* macros below. A type without a row
//    does not compile.
//
// The rows are checked against the header at compile time: a field row names
// the member itself (a misspelled member does not compile), its type is the
// member's decltype, the rows of a structure must name every field of it in
// offset order, a variant row takes the C enumerator of its own enumeration,
// so its value is the one the header declares, and a slice or option must
// have the layout of one. When a description is built, a composed generic
// name that differs from the C name is an internal fault. Every builder
// returns a new description that its caller owns; nothing is cached or shared
// between calls.
//
// The rows live in headers, one per group of types; each includes the row
// headers of the types its rows contain, so that a row always comes after the
// rows it uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "describe/type_description.hpp"
#include "tamsil.h"

namespace tamsil::describe {

inline constexpr std::string_view kEmptyNamespace = "";
inline constexpr std::string_view kCommonNamespace = "common";

// The u64 that api_guard returns: the GuardValue pattern. In C it is a
// typedef of uint64_t (::GuardValue), which would describe as a plain u64, so
// the description has this tag type of its own.
struct GuardValue {};

// Specialised by the rows; a type without a row has no description.
template <class T>
struct Describe;

template <class T>
TypeDescription type_description();

// The description of one variant of the enumeration E, by its value. A value
// that is not a variant of E is an internal fault: every value maps to its own
// variant, none falls back to another.
template <class E>
VariantDescription variant_description(E value) {
  return Describe<E>::variant(value);
}

using Builder = TypeDescription (*)();

struct FieldRow {
  std::string_view name;
  Visibility visibility;
  Builder type;
  std::string_view doc;
  size_t offset;  // in the C structure
  size_t size;    // of the C member
};

struct StructRow {
  std::string_view c_name;     // the name in the header
  std::string_view base_name;  // the name before the generic argument's name
  Builder generic_argument;    // null for a structure that is not generic
  std::string_view ns;
  std::string_view doc;
  std::span<const FieldRow> fields;
};

struct VariantRow {
  std::string_view name;
  uint64_t value;
  std::string_view doc;
};

struct EnumRow {
  std::string_view name;
  std::string_view ns;
  std::string_view doc;
  std::span<const VariantRow> variants;
};

// The builders that walk the rows.
TypeDescription build_struct(const StructRow& row);
EnumRecord build_enum(const EnumRow& row);
VariantDescription build_variant(const EnumRow& row, uint64_t value);
TypeDescription build_opaque(std::string_view name, std::string_view ns, std::string_view doc);
// A Slice or SliceMut pattern over the element; c_name is checked against the
// composed name.
TypeDescription build_slice(PatternKind kind, std::string_view c_name, Builder element);
TypeDescription build_option(std::string_view c_name, Builder element);
// A signature: the result first, then each parameter (names[i], params[i]())
// in order.
Signature build_signature(std::span<const std::string_view> names, std::span<const Builder> params,
                          Builder result);
TypeDescription build_callback(std::string_view name, std::span<const std::string_view> names,
                               std::span<const Builder> params, Builder result);
TypeDescription build_pattern_without_members(PatternKind kind);

namespace detail {

// The primitive kind of each fixed-width C type, one row per type. Any other
// arithmetic type (char, long long) has no row and does not compile.
template <class T>
struct PrimitiveOf;

#define TAMSIL_PRIMITIVE_ROW(T, Kind)                          \
  template <>                                                  \
  struct PrimitiveOf<T> {                                      \
    static constexpr PrimitiveKind kind = PrimitiveKind::Kind; \
  }
TAMSIL_PRIMITIVE_ROW(bool, Bool);
TAMSIL_PRIMITIVE_ROW(uint8_t, U8);
TAMSIL_PRIMITIVE_ROW(uint16_t, U16);
TAMSIL_PRIMITIVE_ROW(uint32_t, U32);
TAMSIL_PRIMITIVE_ROW(uint64_t, U64);
TAMSIL_PRIMITIVE_ROW(int8_t, I8);
TAMSIL_PRIMITIVE_ROW(int16_t, I16);
TAMSIL_PRIMITIVE_ROW(int32_t, I32);
TAMSIL_PRIMITIVE_ROW(int64_t, I64);
TAMSIL_PRIMITIVE_ROW(float, F32);
TAMSIL_PRIMITIVE_ROW(double, F64);
#undef TAMSIL_PRIMITIVE_ROW

// The C form of a described type: a boolean is a byte in the header.
template <class T>
struct CForm {
  using type = T;
};
template <>
struct CForm<bool> {
  using type = uint8_t;
};

// Converts to anything; only named in unevaluated contexts.
struct AnyMember {
  template <class U>
  operator U() const;  // NOLINT: implicit by design
};
template <size_t>
using AnyMemberAt = AnyMember;

// Whether S can be aggregate-initialised with N braced members. Each member
// gets a braced initialiser of its own, so nested aggregates and arrays count
// as one member each.
template <class S, size_t... I>
constexpr bool initialisable_with(std::index_sequence<I...>) {
  return requires { S{{AnyMemberAt<I>{}}...}; };
}

template <class S, size_t N = 0>
constexpr size_t member_count() {
  if constexpr (N < 64 && initialisable_with<S>(std::make_index_sequence<N + 1>{})) {
    return member_count<S, N + 1>();
  } else {
    return N;
  }
}

}  // namespace detail

// The number of members of the C structure S.
template <class S>
inline constexpr size_t kMemberCount = detail::member_count<S>();

// Whether the rows name every member of S, each once, in offset order.
template <class S, size_t N>
constexpr bool rows_cover_members(const FieldRow (&rows)[N]) {
  if (N != kMemberCount<S>) return false;
  size_t end = 0;
  for (size_t i = 0; i < N; ++i) {
    if (i == 0 ? rows[i].offset != 0 : rows[i].offset < end) return false;
    end = rows[i].offset + rows[i].size;
  }
  return end <= sizeof(S);
}

// Whether the variant values ascend strictly, as every enumeration of the
// header declares them.
template <size_t N>
constexpr bool variants_ascend(const VariantRow (&rows)[N]) {
  for (size_t i = 1; i < N; ++i) {
    if (rows[i].value <= rows[i - 1].value) return false;
  }
  return N > 0;
}

// The row of a member of S whose C type is M, described as As.
template <class S, class M, class As>
constexpr FieldRow field_row(std::string_view name, Visibility visibility, std::string_view doc,
                             size_t offset) {
  static_assert(std::is_same_v<typename detail::CForm<As>::type, M>,
                "the described type of a field must have the member's C type");
  return FieldRow{name, visibility, &type_description<As>, doc, offset, sizeof(M)};
}

template <class E>
constexpr VariantRow variant_row(E value, std::string_view name, std::string_view doc) {
  static_assert(std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, uint32_t>,
                "every enumeration of the interface is a 32-bit value");
  return VariantRow{name, static_cast<uint64_t>(value), doc};
}

// The C name of a type written in a row: `::Error` is named "Error" (the
// scope is written only to tell it from tamsil::Error).
constexpr std::string_view c_name(std::string_view written) {
  return written.starts_with("::") ? written.substr(2) : written;
}

template <class T>
Builder argument_builder() {
  if constexpr (std::is_void_v<T>) {
    return nullptr;
  } else {
    return &type_description<T>;
  }
}

// The element of a slice or option structure, and the checks of its layout:
// a slice is {data, len} with a u64 len, an option {t, is_some} with a byte
// right after t.
template <class S>
using SliceElement = std::remove_cv_t<std::remove_pointer_t<decltype(S::data)>>;
template <class S>
using OptionElement = decltype(S::t);

template <class S>
constexpr bool is_slice_layout() {
  return kMemberCount<S> == 2 && std::is_pointer_v<decltype(S::data)> &&
         std::is_same_v<decltype(S::len), uint64_t> && offsetof(S, data) == 0 &&
         offsetof(S, len) == sizeof(void*);
}

template <class S>
constexpr bool is_option_layout() {
  return kMemberCount<S> == 2 && std::is_same_v<decltype(S::is_some), uint8_t> &&
         offsetof(S, t) == 0 && offsetof(S, is_some) == sizeof(OptionElement<S>);
}

template <class S>
TypeDescription slice_description(std::string_view c_name) {
  constexpr bool kMutable = !std::is_const_v<std::remove_pointer_t<decltype(S::data)>>;
  return build_slice(kMutable ? PatternKind::SliceMut : PatternKind::Slice, c_name,
                     &type_description<SliceElement<S>>);
}

template <class R, class... A, class... Names>
TypeDescription callback_description(std::string_view name, R (*)(A...), Names... names) {
  static_assert(sizeof...(Names) == sizeof...(A), "one name per parameter");
  const std::string_view name_list[] = {std::string_view(names)..., ""};
  const Builder param_list[] = {&type_description<A>..., nullptr};
  return build_callback(name, std::span(name_list, sizeof...(A)),
                        std::span(param_list, sizeof...(A)), &type_description<R>);
}

template <class T>
TypeDescription type_description() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_void_v<U>) {
    return TypeDescription::primitive(PrimitiveKind::Void);
  } else if constexpr (std::is_same_v<U, const char*>) {
    return build_pattern_without_members(PatternKind::AsciiString);
  } else if constexpr (std::is_arithmetic_v<U>) {
    return TypeDescription::primitive(detail::PrimitiveOf<U>::kind);
  } else if constexpr (std::is_pointer_v<U> && !std::is_function_v<std::remove_pointer_t<U>>) {
    using Pointee = std::remove_pointer_t<U>;
    if constexpr (std::is_const_v<Pointee>) {
      return TypeDescription::const_pointer(type_description<std::remove_const_t<Pointee>>());
    } else {
      return TypeDescription::mut_pointer(type_description<Pointee>());
    }
  } else if constexpr (std::is_bounded_array_v<U>) {
    return TypeDescription::array(type_description<std::remove_extent_t<U>>(), std::extent_v<U>);
  } else {
    return Describe<U>::build();
  }
}

template <>
struct Describe<GuardValue> {
  static TypeDescription build() { return build_pattern_without_members(PatternKind::GuardValue); }
};

}  // namespace tamsil::describe

// ---------------------------------------------------------------------------
// The row macros. They are used inside namespace tamsil::describe; within a
// structure's rows, Self is the structure.

// A public field, described by its own C type.
#define TAMSIL_FIELD(member, doc) \
  TAMSIL_FIELD_ROW(member, decltype(Self::member), ::tamsil::describe::Visibility::Public, doc)
// A public field described as `As` (bool for a boolean byte).
#define TAMSIL_FIELD_AS(member, As, doc) \
  TAMSIL_FIELD_ROW(member, As, ::tamsil::describe::Visibility::Public, doc)
// A private field, described by its own C type.
#define TAMSIL_PRIVATE_FIELD(member, doc) \
  TAMSIL_FIELD_ROW(member, decltype(Self::member), ::tamsil::describe::Visibility::Private, doc)
#define TAMSIL_FIELD_ROW(member, As, visibility, doc)                                       \
  ::tamsil::describe::field_row<Self, decltype(Self::member), As>(#member, visibility, doc, \
                                                                  offsetof(Self, member))

// A structure named by the generic naming rule: `base` followed by the name of
// the description of `Argument` (void: no argument). The composed name must be
// the C name.
#define TAMSIL_DESCRIBE_GENERIC_STRUCT(Type, base, Argument, ns, doc, ...)                         \
  template <>                                                                                      \
  struct Describe<Type> {                                                                          \
    using Self = Type;                                                                             \
    static constexpr FieldRow kFields[] = {__VA_ARGS__};                                           \
    static TypeDescription build() {                                                               \
      return build_struct(StructRow{#Type, base, argument_builder<Argument>(), ns, doc, kFields}); \
    }                                                                                              \
  };                                                                                               \
  static_assert(rows_cover_members<Type>(Describe<Type>::kFields),                                 \
                #Type ": the rows must name every field in offset order")

// A structure that is not generic: its base name is its C name.
#define TAMSIL_DESCRIBE_STRUCT(Type, ns, doc, ...) \
  TAMSIL_DESCRIBE_GENERIC_STRUCT(Type, #Type, void, ns, doc, __VA_ARGS__)

// An enumeration with its variants in declaration order.
#define TAMSIL_DESCRIBE_ENUM(Type, ns, doc, ...)                                               \
  template <>                                                                                  \
  struct Describe<Type> {                                                                      \
    using Self = Type;                                                                         \
    static constexpr VariantRow kVariants[] = {__VA_ARGS__};                                   \
    static constexpr EnumRow row() { return EnumRow{c_name(#Type), ns, doc, kVariants}; }      \
    static TypeDescription build() { return TypeDescription::enumeration(build_enum(row())); } \
    static VariantDescription variant(Type value) {                                            \
      return build_variant(row(), static_cast<uint64_t>(value));                               \
    }                                                                                          \
  };                                                                                           \
  static_assert(variants_ascend(Describe<Type>::kVariants),                                    \
                #Type ": the variants must be listed in the order of their values")

// The error enumeration: an enumeration and its success variant.
#define TAMSIL_DESCRIBE_ERROR_ENUM(Type, success, ns, doc, ...)                           \
  template <>                                                                             \
  struct Describe<Type> {                                                                 \
    using Self = Type;                                                                    \
    static constexpr VariantRow kVariants[] = {__VA_ARGS__};                              \
    static constexpr EnumRow row() { return EnumRow{c_name(#Type), ns, doc, kVariants}; } \
    static TypeDescription build() {                                                      \
      return TypeDescription::pattern(PatternType{ErrorEnumPattern{                       \
          build_enum(row()), build_variant(row(), static_cast<uint64_t>(success))}});     \
    }                                                                                     \
    static VariantDescription variant(Type value) {                                       \
      return build_variant(row(), static_cast<uint64_t>(value));                          \
    }                                                                                     \
  };                                                                                      \
  static_assert(variants_ascend(Describe<Type>::kVariants),                               \
                #Type ": the variants must be listed in the order of their values")

// One variant: the C enumerator Type_name and its documentation. The
// enumerator must be one of the enumeration being described (Self).
#define TAMSIL_VARIANT(Type, name, doc) \
  ::tamsil::describe::variant_row<Self>(Type##_##name, #name, doc)

// An opaque handle type, in the empty namespace.
#define TAMSIL_DESCRIBE_OPAQUE(Type, doc)                                                \
  template <>                                                                            \
  struct Describe<Type> {                                                                \
    static TypeDescription build() { return build_opaque(#Type, kEmptyNamespace, doc); } \
  }

// A named callback type with the names of its parameters; the parameter and
// result types are those of the function-pointer type.
#define TAMSIL_DESCRIBE_CALLBACK(Type, ...)                                        \
  template <>                                                                      \
  struct Describe<Type> {                                                          \
    static TypeDescription build() {                                               \
      return callback_description(#Type, static_cast<Type>(nullptr), __VA_ARGS__); \
    }                                                                              \
  }

// A slice or mutable slice (by the constness of its data pointer).
#define TAMSIL_DESCRIBE_SLICE(Type)                                           \
  template <>                                                                 \
  struct Describe<Type> {                                                     \
    static TypeDescription build() { return slice_description<Type>(#Type); } \
  };                                                                          \
  static_assert(is_slice_layout<Type>(), #Type ": a slice is a data pointer and a u64 length")

// An optional value.
#define TAMSIL_DESCRIBE_OPTION(Type)                                      \
  template <>                                                             \
  struct Describe<Type> {                                                 \
    static TypeDescription build() {                                      \
      return build_option(#Type, &type_description<OptionElement<Type>>); \
    }                                                                     \
  };                                                                      \
  static_assert(is_option_layout<Type>(), #Type ": an option is a value and a presence byte")
