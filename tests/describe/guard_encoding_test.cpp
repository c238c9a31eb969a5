/*
 * Checks byte by byte the stream that the guard value is hashed from, and which parts of an
 * interface description enter it. Expected streams are put together by hand with Bytes and
 * compared with the output of the append functions and of guard_stream; sip13 then ties those
 * bytes to ApiDescription::hash(). The earlier tests go from single type, function and constant
 * records up to a whole stream. The last two tests start from partial_api, change one thing at a
 * time and look at whether the value moves. A failure in a record test usually explains failures
 * in the later ones, as the records are nested in each other.
 */
#include "describe/guard_encoding.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/siphash.hpp"
#include "describe/services.hpp"
#include "describe/support/interface.hpp"
#include "describe/types.hpp"

namespace tamsil::describe {
namespace {

// Hashes the whole string in a single update. TheStreamIsTypesThenFunctionsThenConstants requires
// api.hash() to give the same result for the same bytes, so the variant and the keys here must
// match those of the library.
uint64_t sip13(const std::string& bytes) {
  SipHasher hasher(kSipHash13, 0, 0);
  hasher.update(bytes);
  return hasher.finish();
}

// The expected stream, written with the three building blocks.
struct Bytes {
  // The bytes written so far. The builders append to it and return the object itself, so calls can
  // be chained in stream order; `.s` must be copied out of a temporary before the statement ends,
  // as the tests do.
  std::string s;

  // Writes eight bytes, lowest first, whatever the byte order of the machine, because the bytes
  // are obtained by shifting. For 0x0102 the result is 02 01 followed by six zero bytes.
  Bytes& num(uint64_t n) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(n >> (8 * i)));
    return *this;
  }
  // The closing 0xFF keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise give
  // the same bytes. The byte does not occur in valid UTF-8. An empty text still takes one byte.
  Bytes& str(const std::string& text) {
    s += text;
    s.push_back('\xff');
    return *this;
  }
  // The count comes before the lines, so no documentation is eight zero bytes. The two lines "
  // On." and "" take 8 + 5 + 1 = 14 bytes.
  Bytes& lines(const std::vector<std::string>& doc) {
    num(doc.size());
    for (const auto& line : doc) str(line);
    return *this;
  }
  // Adds bytes without a count or an end mark, for constant values whose width is given by their
  // type.
  Bytes& raw(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) s.push_back(static_cast<char>(b));
    return *this;
  }
  // A primitive takes 16 bytes: the type tag 0 and the numeric value of its kind. Reordering
  // PrimitiveKind would therefore change the guard value.
  Bytes& primitive(PrimitiveKind kind) { return num(0).num(static_cast<uint64_t>(kind)); }
};

// Makes a mismatch readable in the test output. The loop variable has to be unsigned: with a
// signed char, 0xff would be negative and `c >> 4` would index before the digits.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// append_type_record adds to an existing string, so starting from an empty one yields exactly the
// bytes of this type.
std::string type_record(const TypeDescription& type) {
  std::string out;
  append_type_record(out, type);
  return out;
}

TypeDescription primitive(PrimitiveKind kind) { return TypeDescription::primitive(kind); }

FieldDescription field(std::string name, Visibility visibility, TypeDescription type,
                       std::vector<std::string> doc) {
  return FieldDescription{std::move(name), visibility, std::move(type),
                          DocLines::from_lines(std::move(doc))};
}

TEST(GuardEncodingTest, TheTwoWorkedExamples) {
  const std::string pointer = type_record(type_description<const void*>());
  // Three numbers of eight bytes: tag 6 for a const pointer, tag 0 for a primitive pointee, and
  // the kind of that primitive.
  EXPECT_EQ(hex(pointer),
            "0600000000000000"
            "0000000000000000"
            "0000000000000000");
  EXPECT_EQ(sip13(pointer), 0xa35d2025c1f54be2ull);

  std::string x;
  append_field_record(x, field_of("Vector3f32", "x"));
  EXPECT_EQ(hex(x),
            "78ff"
            "0000000000000000"
            "0000000000000000"
            "0a00000000000000"
            "0100000000000000"
            "207820636f6d706f6e656e742eff");
  // The 48 bytes are 2 for the name and its end mark, 8 for the visibility, 16 for the primitive
  // type, 8 for the line count and 14 for the one documentation line.
  EXPECT_EQ(x.size(), 48u);
  EXPECT_EQ(sip13(x), 0xb6c19b4bf089f022ull);
}

TEST(GuardEncodingTest, TypeRecordsOfEveryKind) {
  // An enum is written as name, number of variants, then name, value and documentation of each
  // variant, and at last its own documentation and namespace. The second variant ends in an empty
  // line to show that such a line is kept.
  const EnumRecord enumeration{"Mode",
                               {VariantDescription{"Off", 0, {}},
                                VariantDescription{"On", 5, DocLines::from_lines({" On.", ""})}},
                               DocLines::from_lines({" A mode."}),
                               "ns"};
  // clang-format off
  const Bytes enum_bytes = Bytes{}.str("Mode").num(2)
                               .str("Off").num(0).lines({})
                               .str("On").num(5).lines({" On.", ""})
                               .lines({" A mode."}).str("ns");
  // clang-format on
  const StructRecord record{
      "Pair",
      {field("a", Visibility::Public, primitive(PrimitiveKind::I8), {}),
       field("b", Visibility::Private, TypeDescription::array(primitive(PrimitiveKind::F64), 3),
             {" B."})},
      {},
      ""};
  // clang-format off
  const Bytes struct_bytes = Bytes{}.str("Pair").num(2)
                                 .str("a").num(0).primitive(PrimitiveKind::I8).lines({})
                                 .str("b").num(1).num(1).primitive(PrimitiveKind::F64).num(3)
                                 .lines({" B."})
                                 .lines({}).str("");
  // clang-format on
  const Signature signature{{ParameterDescription{"n", primitive(PrimitiveKind::U32)},
                             ParameterDescription{"", primitive(PrimitiveKind::Bool)}},
                            primitive(PrimitiveKind::Void)};
  // The parameter count is followed by name and type of each parameter and then by the result,
  // which has no name. An unnamed parameter still contributes its one end byte.
  const Bytes signature_bytes = Bytes{}
                                    .num(2)
                                    .str("n")
                                    .primitive(PrimitiveKind::U32)
                                    .str("")
                                    .primitive(PrimitiveKind::Bool)
                                    .primitive(PrimitiveKind::Void);
  const TypeDescription opaque =
      TypeDescription::opaque(OpaqueRecord{"Handle", DocLines::from_lines({" H.", ""}), "ns"});
  const Bytes opaque_bytes = Bytes{}.num(3).str("Handle").lines({" H.", ""}).str("ns");

  // The first number is the type tag, 0 to 8, and under tag 8 a second number from 0 to 7 selects
  // the pattern. Inside a pattern the enum, struct or signature follows without a tag of its own:
  // a slice is 8, 3 and the bare struct record. The error enum also repeats one complete variant
  // after the enum.
  const struct {
    const char* label;
    TypeDescription type;
    std::string expected;
  } cases[] = {
      {"primitive", primitive(PrimitiveKind::F64), Bytes{}.num(0).num(11).s},
      {"array", TypeDescription::array(primitive(PrimitiveKind::U16), 16),
       Bytes{}.num(1).primitive(PrimitiveKind::U16).num(16).s},
      {"enum", TypeDescription::enumeration(enumeration), Bytes{}.num(2).s + enum_bytes.s},
      {"opaque", opaque, opaque_bytes.s},
      {"struct", TypeDescription::structure(record), Bytes{}.num(4).s + struct_bytes.s},
      {"fn pointer", TypeDescription::fn_pointer(signature), Bytes{}.num(5).s + signature_bytes.s},
      {"pointer to pointer", TypeDescription::mut_pointer(TypeDescription::const_pointer(opaque)),
       Bytes{}.num(7).num(6).s + opaque_bytes.s},
      {"ascii string", TypeDescription::pattern(PatternType{AsciiStringPattern{}}),
       Bytes{}.num(8).num(0).s},
      {"guard value", TypeDescription::pattern(PatternType{GuardValuePattern{}}),
       Bytes{}.num(8).num(1).s},
      {"error enum",
       TypeDescription::pattern(
           PatternType{ErrorEnumPattern{enumeration, VariantDescription{"Off", 0, {}}}}),
       Bytes{}.num(8).num(2).s + enum_bytes.s + Bytes{}.str("Off").num(0).lines({}).s},
      {"slice", TypeDescription::pattern(PatternType{SlicePattern{record}}),
       Bytes{}.num(8).num(3).s + struct_bytes.s},
      {"mutable slice", TypeDescription::pattern(PatternType{SliceMutPattern{record}}),
       Bytes{}.num(8).num(4).s + struct_bytes.s},
      {"option", TypeDescription::pattern(PatternType{OptionPattern{record}}),
       Bytes{}.num(8).num(5).s + struct_bytes.s},
      {"bool", TypeDescription::pattern(PatternType{BoolPattern{}}), Bytes{}.num(8).num(6).s},
      {"callback", TypeDescription::pattern(PatternType{CallbackPattern{"Cb", signature}}),
       Bytes{}.num(8).num(7).str("Cb").s + signature_bytes.s},
  };
  for (const auto& c : cases) {
    const std::string actual = type_record(c.type);
    // Compared as hex, so that a failure shows the position of the first differing byte; the label
    // tells which row it was.
    EXPECT_EQ(hex(actual), hex(c.expected)) << c.label;
    EXPECT_EQ(sip13(actual), sip13(c.expected)) << c.label;
  }
}

TEST(GuardEncodingTest, NestedTypesAreWrittenInFull) {
  // The 207 bytes of Vector3f32: three fields of 48 bytes carry their f32
  // records in full.
  const std::string vector = type_record(type_description<Vector3f32>());
  // The three fields take 3 * 48 = 144 bytes. The other 63 are the tag, the name, the field count,
  // the documentation and the namespace.
  EXPECT_EQ(vector.size(), 207u);
  EXPECT_EQ(sip13(vector), 0xfe7eb9d6883fc1f1ull);
  const std::string pointer = type_record(type_description<const Vector3f32*>());
  // The pointer repeats the complete record of its pointee after its own tag instead of referring
  // to it by name, which makes 8 + 207 = 215 bytes. A change deep inside a type thus alters each
  // record that contains it.
  EXPECT_EQ(pointer, Bytes{}.num(6).s + vector);
}

TEST(GuardEncodingTest, FunctionRecord) {
  const FunctionDescription function{
      "f", DocLines::from_lines({" One.", "", " Two."}), "",
      Signature{{ParameterDescription{"context", type_description<WorldWriter**>()}},
                type_description<::Error>()}};
  std::string actual;
  append_function_record(actual, function);
  // The order is name, documentation, namespace, parameter count, parameters, result. The empty
  // namespace still takes its end byte.
  const std::string expected =
      Bytes{}.str("f").lines({" One.", "", " Two."}).str("").num(1).str("context").s +
      type_record(type_description<WorldWriter**>()) + type_record(type_description<::Error>());
  EXPECT_EQ(hex(actual), hex(expected));
}

TEST(GuardEncodingTest, ConstantRecords) {
  // The braces fix the type of each value, and with it the width written: `uint8_t{7}` takes one
  // byte, a plain 7 would be an int. Integers are stored lowest byte first, negative ones in two's
  // complement, so int16_t -2 is fe ff. Floating-point values are preceded by their size, 4 or 8,
  // as an eight-byte number.
  const struct {
    ConstantDescription constant;
    std::string value;  // the bytes after the name
  } cases[] = {
      {{"B", true, ""}, Bytes{}.raw({1}).s},
      {{"B", false, ""}, Bytes{}.raw({0}).s},
      {{"U8", uint8_t{0xab}, ""}, Bytes{}.raw({0xab}).s},
      {{"I8", int8_t{-2}, ""}, Bytes{}.raw({0xfe}).s},
      {{"U16", uint16_t{0x1234}, ""}, Bytes{}.raw({0x34, 0x12}).s},
      {{"I16", int16_t{-2}, ""}, Bytes{}.raw({0xfe, 0xff}).s},
      {{"U32", uint32_t{0x01020304}, ""}, Bytes{}.raw({4, 3, 2, 1}).s},
      {{"I32", int32_t{-1}, ""}, Bytes{}.raw({0xff, 0xff, 0xff, 0xff}).s},
      {{"U64", uint64_t{0x0102030405060708}, ""}, Bytes{}.raw({8, 7, 6, 5, 4, 3, 2, 1}).s},
      {{"I64", int64_t{-2}, ""}, Bytes{}.raw({0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}).s},
      {{"F32", 1.5f, ""}, Bytes{}.num(4).raw({0x00, 0x00, 0xc0, 0x3f}).s},
      {{"F64", -2.0, ""}, Bytes{}.num(8).raw({0, 0, 0, 0, 0, 0, 0x00, 0xc0}).s},
  };
  for (const auto& c : cases) {
    std::string actual;
    append_constant_record(actual, c.constant);
    // The namespace is not written.
    EXPECT_EQ(hex(actual), hex(Bytes{}.str(c.constant.name).s + c.value)) << c.constant.name;
  }
  const ApiDescription api = ApiDescription::build(
      {}, {{"LIMIT", uint8_t{7}, ""}, {"SCALE", 1.5f, ""}, {"BIG", int64_t{-2}, ""}}, {}, {});
  // Without functions or extra types, the stream holds the constants alone: LIMIT takes 5 + 1 + 1
  // = 7 bytes, SCALE 5 + 1 + 8 + 4 = 18 and BIG 3 + 1 + 8 = 12, together 37.
  EXPECT_EQ(guard_stream(api).size(), 37u);
  EXPECT_EQ(api.hash(), 0x57d04352f55246ecull);
}

TEST(GuardEncodingTest, TheStreamIsTypesThenFunctionsThenConstants) {
  std::vector<FunctionDescription> functions = free_function_descriptions();
  const ApiDescription api = ApiDescription::build(functions, {{"K", uint16_t{3}, "ns"}}, {}, {});
  // The sections follow each other without counts or separators. The types are taken in the order
  // of api.types, so the order in which build() lists them is part of the guard value.
  std::string expected;
  for (const auto& type : api.types) expected += type_record(type);
  for (const auto& function : api.functions) append_function_record(expected, function);
  append_constant_record(expected, api.constants.front());
  const std::string stream = guard_stream(api);
  EXPECT_EQ(stream, expected);
  EXPECT_EQ(api.hash(), sip13(stream));
}

TEST(GuardEncodingTest, TheMathFunctionsAlone) {
  const std::vector<FunctionDescription> free = free_function_descriptions();
  // The first five free functions deal with logging, the guard value and versions; the remaining
  // four are the math functions. Inserting a function before them shifts this offset. The eight
  // types include some that no signature names directly, such as Vector3f32, which is reached
  // through its pointer.
  const ApiDescription api = ApiDescription::build({free.begin() + 5, free.end()}, {}, {}, {});
  EXPECT_EQ(api.functions.size(), 4u);
  EXPECT_EQ(api.types.size(), 8u);
  EXPECT_EQ(guard_stream(api).size(), 3870u);
  EXPECT_EQ(api.hash(), 0xdaf89da9d052658full);
}

ApiDescription partial_api() {
  return assemble_api(
      free_function_descriptions(),
      {world_writer_service(), world_connector_service(), multiple_files_service()});
}

// Returns a reference into api, so callers edit the description in place. An unknown name records
// a failure and falls back to the first function, because some reference has to be returned; the
// list must therefore not be empty.
FunctionDescription& function_named(ApiDescription& api, const std::string& name) {
  for (auto& function : api.functions) {
    if (function.name == name) return function;
  }
  ADD_FAILURE() << "no function " << name;
  return api.functions.front();
}

TEST(GuardValueTest, ServicesAndNamespacesAreNotHashed) {
  const ApiDescription api = partial_api();
  const uint64_t value = api.hash();
  EXPECT_EQ(partial_api().hash(), value);
  // Building from the functions alone gives the same value, since the types are derived from them
  // and the service grouping is left out of the hash.
  EXPECT_EQ(ApiDescription::build(api.functions, {}, {}, {}).hash(), value);
  ApiDescription other_groups = api;
  std::swap(other_groups.services[0], other_groups.services[2]);
  other_groups.services.pop_back();
  // This is the description's list of namespaces. The namespace of a single function is hashed, as
  // the next test shows.
  other_groups.namespaces.push_back("elsewhere");
  EXPECT_EQ(other_groups.hash(), value);
}

TEST(GuardValueTest, EveryHashedMemberChangesTheValue) {
  const ApiDescription base = partial_api();
  const uint64_t value = base.hash();
  // Changes of a built description, by function; the type list is derived
  // again from the changed functions.
  const struct {
    // The changes are plain function pointers, so the lambdas cannot capture anything. Several
    // pick functions by index and count on the free functions coming first: 5 is
    // matrix4_from_translation and 8 is quaternion_from_angle_axis.
    const char* label;
    void (*change)(ApiDescription&);
  } changes[] = {
      {"two methods swapped",
       [](ApiDescription& api) { std::swap(api.functions[12], api.functions[13]); }},
      {"a function renamed", [](ApiDescription& api) { api.functions[0].name += "_"; }},
      {"a function's namespace", [](ApiDescription& api) { api.functions[0].ns = "common"; }},
      {"an empty line dropped",
       [](ApiDescription& api) {
         // Index 1 is the second line, which the writer table in function_descriptions_test.cpp
         // lists as empty.
         auto& lines = function_named(api, "world_writer_flush").doc.lines;
         lines.erase(lines.begin() + 1);
       }},
      {"a parameter renamed",
       [](ApiDescription& api) { api.functions[5].signature.params[0].name = "w"; }},
      {"a parameter's type",
       [](ApiDescription& api) {
         api.functions[5].signature.params[0].type = TypeDescription::primitive(PrimitiveKind::F64);
       }},
      {"a result",
       [](ApiDescription& api) {
         api.functions[0].signature.result = TypeDescription::primitive(PrimitiveKind::U8);
       }},
      {"a field's visibility",
       [](ApiDescription& api) {
         auto& type =
             function_named(api, "world_writer_generic_descriptor").signature.params[2].type;
         // Follows `handle: TrackHandle*` through the pointer to its struct. std::get throws if a
         // type is of another kind, so a changed signature fails here loudly instead of testing
         // something else.
         auto& handle =
             std::get<StructRecord>(std::get<MutPointerType>(type->value).pointee->value);
         handle.fields[0].visibility = Visibility::Public;
       }},
      {"a variant's value",
       [](ApiDescription& api) {
         auto& result = function_named(api, "world_writer_flush").signature.result;
         std::get<ErrorEnumPattern>(std::get<PatternType>(result->value).value)
             .enumeration.variants[3]
             .value = 4;
       }},
      {"a parameter dropped",
       [](ApiDescription& api) { api.functions[8].signature.params.pop_back(); }},
  };
  for (const auto& c : changes) {
    // Each change starts from a fresh copy of base, so the changes do not add up and each one has
    // to move the value by itself.
    ApiDescription changed = base;
    c.change(changed);
    const ApiDescription rebuilt = ApiDescription::build(changed.functions, {}, {}, {});
    EXPECT_NE(rebuilt.hash(), value) << c.label;
  }
  // A type that becomes reachable.
  EXPECT_NE(
      ApiDescription::build(base.functions, {}, {}, {type_description<ErrorCallback>()}).hash(),
      value);
  // One empty line less: one 0xFF byte less, the count stays eight bytes.
  ApiDescription shorter = base;
  auto& lines = function_named(shorter, "world_writer_flush").doc.lines;
  lines.erase(lines.begin() + 1);
  EXPECT_EQ(guard_stream(shorter).size() + 1, guard_stream(base).size());
}

}  // namespace
}  // namespace tamsil::describe
