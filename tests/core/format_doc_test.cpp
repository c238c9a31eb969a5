// docs/format.md against the code: the tables a reader in another language
// would follow must give the bytes this library writes and the limits it
// enforces.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/channel_table.hpp"
#include "core/record_codecs.hpp"
#include "core/video_records.hpp"
#include "stream/format/array_record.hpp"
#include "stream/format/compressed_block.hpp"
#include "stream/format/descriptor.hpp"
#include "stream/format/descriptors_record.hpp"
#include "stream/format/format_id.hpp"
#include "stream/format/payload_record.hpp"
#include "stream/format/record_header.hpp"
#include "stream/format/record_limits.hpp"
#include "stream/io/memory_sink.hpp"
#include "stream/track_handle.hpp"
#include "support/project_files.hpp"

namespace tamsil {
namespace {

using Row = std::vector<std::string>;

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" `");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" `");
  return text.substr(first, last - first + 1);
}

// The document's lines.
const std::vector<std::string>& doc_lines() {
  static const std::vector<std::string> lines = [] {
    const std::string path = tamsil_test::project_path("docs/format.md");
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }();
  return lines;
}

// The body rows of the `nth` table (from 0) after the heading `heading`,
// before the next heading; each cell trimmed of blanks and backquotes.
std::vector<Row> table(const std::string& heading, size_t nth = 0) {
  const std::vector<std::string>& lines = doc_lines();
  size_t i = 0;
  while (i < lines.size() && lines[i] != heading) ++i;
  EXPECT_LT(i, lines.size()) << "no heading " << heading;
  std::vector<std::vector<Row>> tables;
  bool in_table = false;
  for (++i; i < lines.size() && lines[i].rfind("#", 0) != 0; ++i) {
    const std::string& line = lines[i];
    if (line.rfind("|", 0) != 0) {
      in_table = false;
      continue;
    }
    if (!in_table) {
      tables.emplace_back();
      in_table = true;
      continue;  // the column names
    }
    if (line.rfind("|---", 0) == 0) continue;
    Row row;
    std::stringstream cells(line.substr(1));
    for (std::string cell; std::getline(cells, cell, '|');) row.push_back(trim(cell));
    tables.back().push_back(row);
  }
  EXPECT_LT(nth, tables.size()) << "table " << nth << " after " << heading;
  return nth < tables.size() ? tables[nth] : std::vector<Row>{};
}

uint64_t number(const std::string& cell) { return std::stoull(cell, nullptr, 0); }

// The little-endian value of `width` bytes at `offset`.
uint64_t read_le(const uint8_t* bytes, size_t offset, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint64_t{bytes[offset + i]} << (8 * i);
  return value;
}

size_t width_of(const std::string& type) {
  static const std::map<std::string, size_t> widths = {
      {"u8", 1}, {"u16", 2}, {"u32", 4}, {"u64", 8}, {"i64", 8}};
  const auto found = widths.find(type);
  return found == widths.end() ? 0 : found->second;
}

// A layout table (offset, type, field) against an encoded header whose
// fixed-width fields hold `values` in the table's order: every offset must
// follow the one before, every fixed-width field must read its value, and
// the fixed part must end at `size`.
void check_layout(const std::vector<Row>& rows, const uint8_t* encoded, size_t size,
                  const std::vector<uint64_t>& values) {
  size_t expected_offset = 0;
  size_t value = 0;
  bool fixed = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row[2]);
    ASSERT_EQ(row.size(), 3u);
    const size_t width = width_of(row[1]);
    if (fixed) {
      EXPECT_EQ(number(row[0]), expected_offset);
    }
    if (width == 0) {
      // "32 bytes" is fixed; "t bytes" and the like end the fixed part.
      if (row[1].find_first_not_of("0123456789") == row[1].find(' ')) {
        expected_offset += number(row[1]);
      } else if (fixed) {
        EXPECT_EQ(expected_offset, size) << "the variable part follows the fixed one";
        fixed = false;
      }
      continue;
    }
    ASSERT_LT(value, values.size());
    EXPECT_EQ(read_le(encoded, number(row[0]), width), values[value++]);
    expected_offset += width;
  }
  EXPECT_EQ(value, values.size()) << "every field is in the table";
  if (fixed) {
    EXPECT_EQ(expected_offset, size);
  }
}

TEST(FormatDoc, StreamHeaderBytes) {
  MemorySink sink;
  ASSERT_TRUE(write_stream_header(sink, dialect_word()).ok());
  const std::vector<Row> rows = table("## Stream header");
  ASSERT_EQ(rows.size(), 2u);
  std::vector<uint8_t> documented;
  for (const Row& row : rows) {
    EXPECT_EQ(number(row[0]), documented.size());
    std::stringstream hex(row[1]);
    for (std::string byte; hex >> byte;) {
      documented.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    }
  }
  EXPECT_EQ(documented, sink.bytes());
}

TEST(FormatDoc, RecordFrameAndKinds) {
  const RecordHeader header{RecordKind::Payload, 0x11223344};
  const auto frame = header.encode();
  check_layout(table("## Records", 0), frame.data(), RecordHeader::kSize, {3, 0x11223344});

  const std::map<std::string, RecordKind> kinds = {{"none", RecordKind::None},
                                                   {"array", RecordKind::Array},
                                                   {"descriptors", RecordKind::Descriptors},
                                                   {"payload", RecordKind::Payload},
                                                   {"block", RecordKind::CompressedBlock},
                                                   {"end", RecordKind::End}};
  const std::vector<Row> rows = table("## Records", 1);
  ASSERT_EQ(rows.size(), kinds.size());
  for (const Row& row : rows) {
    SCOPED_TRACE(row[1]);
    ASSERT_TRUE(kinds.count(row[1]));
    EXPECT_EQ(number(row[0]), record_kind_to_byte(kinds.at(row[1])));
    EXPECT_EQ(record_kind_from_byte(static_cast<uint8_t>(number(row[0]))).value(),
              kinds.at(row[1]));
  }
  EXPECT_EQ(record_kind_from_byte(6).error().message(), "Recording type unknown 6");

  const std::map<std::string, size_t> fixed = {{"array", ArrayHeader::kSize},
                                               {"descriptors", DescriptorsHeader::kSize},
                                               {"payload", PayloadHeader::kSize},
                                               {"block", BlockHeader::kSize},
                                               {"end", 0}};
  const std::vector<Row> sizes = table("## Records", 2);
  ASSERT_EQ(sizes.size(), fixed.size());
  for (const Row& row : sizes) EXPECT_EQ(number(row[1]), fixed.at(row[0])) << row[0];
}

TEST(FormatDoc, HandleAndRecordHeaders) {
  const TrackHandle handle{0x0102, 0, 0, 0x0A0B0C0D};
  EXPECT_EQ(handle_to_u64(handle), uint64_t{0x0A0B0C0D} << 32 | 0x0102);
  const uint64_t h = handle_to_u64(handle);

  DescriptorsHeader descriptors{7, 0x1234};
  check_layout(table("### Descriptors (kind 2)", 0), descriptors.encode().data(),
               DescriptorsHeader::kSize, {7, 0x1234});

  ArrayHeader array{handle, 5, -3, 0x7FFF0000AAAA, 11, 13};
  check_layout(table("### Array (kind 1)"), array.encode().data(), ArrayHeader::kSize,
               {h, 5, static_cast<uint64_t>(int64_t{-3}), 0x7FFF0000AAAA, 11, 13});

  BlockHeader block{-9, 99, 4, 40, 21, 22, 23};
  check_layout(table("### Block (kind 4)"), block.encode().data(), BlockHeader::kSize,
               {static_cast<uint64_t>(int64_t{-9}), 99, 4, 40, 21, 22, 23});

  PayloadHeader payload{300, 200, 1, 0x0123456789, handle, 6};
  check_layout(table("### Payload (kind 3)", 0), payload.encode().data(), PayloadHeader::kSize,
               {300, 200, 1, 0x0123456789, h, 6});
}

TEST(FormatDoc, Description) {
  const DescriptorSpec spec{"physio", "heart_rate", 0x0E0E, 0x0F0F, WellKnownType_F32, 4};
  const DescriptorRecord record = DescriptorRecord::from_spec(spec, 9).value();
  uint8_t encoded[DescriptorRecord::kSize];
  record.encode(encoded);
  const std::vector<Row> rows = table("### Descriptors (kind 2)", 1);
  check_layout(rows, encoded, DescriptorRecord::kSize,
               {0x0E0E, 0x0F0F, handle_to_u64(record.handle), WellKnownType_F32, 6, 10});
  ASSERT_GE(rows.size(), 2u);
  const auto name_at = [&](const Row& row) {
    return std::string(reinterpret_cast<const char*>(encoded + number(row[0])), kNameSize);
  };
  EXPECT_EQ(name_at(rows[0]), std::string("physio").append(32 - 6, '\0'));
  EXPECT_EQ(name_at(rows[1]), std::string("heart_rate").append(32 - 10, '\0'));
}

TEST(FormatDoc, ChannelTable) {
  const std::vector<Row> rows = table("## Channels");
  ASSERT_EQ(rows.size(), kChannels.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const Channel& channel = kChannels[i];
    SCOPED_TRACE(row[0] + "/" + row[1]);
    EXPECT_EQ(row[0], channel.cls);
    EXPECT_EQ(row[1], channel.prop);
    EXPECT_EQ(number(row[2]), channel.slot);
    EXPECT_EQ(number(row[3]), channel.encoded);
    switch (channel.key.kind) {
      case TrackKeyKind::User:
        EXPECT_EQ(row[4], "0");
        break;
      case TrackKeyKind::Video:
        EXPECT_EQ(row[4], "2 for the rendered game, else 1");
        break;
      default:
        EXPECT_NE(row[4].find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos)
            << "a field of the record";
    }
  }
}

// The type a layout table names for a field kind of the code. The only
// optional u64 is a time.
std::string documented_kind(FieldKind kind) {
  switch (kind) {
    case FieldKind::U8:
      return "u8";
    case FieldKind::U32:
      return "u32";
    case FieldKind::U64:
      return "u64";
    case FieldKind::F32:
      return "f32";
    case FieldKind::Bool:
      return "bool";
    case FieldKind::Enum:
      return "enum";
    case FieldKind::OptionalU32:
      return "tag + u32";
    case FieldKind::OptionalU64:
      return "tag + i64";
    case FieldKind::U32If:
      return "u32";
  }
  return "?";
}

// One stored element of a field: its documented type and its size in the
// longest form.
struct Element {
  std::string kind;
  size_t size;
  bool operator==(const Element&) const = default;
};

// Every element of a channel's element layout, as the code stores it.
std::vector<Element> code_elements(const RecordLayout& layout) {
  std::vector<Element> out;
  for (const FieldSpec& field : layout.fields) {
    const size_t size = max_stored_width(field) / field.count;
    for (size_t i = 0; i < field.count; ++i) out.push_back({documented_kind(field.kind), size});
  }
  return out;
}

// Each channel's element layout table (offset, size, type, field) gives, row
// after row, the fields the code stores: the offsets follow each other, each
// size is its type's times its count, the types and counts are those of the
// code's fields in order, and the element ends at the channel's stored length.
TEST(FormatDoc, ElementLayouts) {
  const std::string times = " \u00d7 ";  // "f32 × 16"
  for (const Channel& channel : kChannels) {
    const std::string heading =
        "#### " + std::string(channel.cls) + ", " + std::string(channel.prop);
    SCOPED_TRACE(heading);
    const std::vector<Element> expected = code_elements(*channel.layout);
    std::set<size_t> conditional;  // the first elements of fields stored under a condition
    size_t first = 0;
    for (const FieldSpec& field : channel.layout->fields) {
      if (field.kind == FieldKind::U32If) conditional.insert(first);
      first += field.count;
    }
    std::vector<Element> documented;
    size_t offset = 0;
    for (const Row& row : table(heading)) {
      SCOPED_TRACE(row[3]);
      ASSERT_EQ(row.size(), 4u);
      EXPECT_EQ(number(row[0]), offset);
      const size_t at = row[2].find(times);
      const std::string kind = row[2].substr(0, at);
      const size_t count = at == std::string::npos ? 1 : number(row[2].substr(at + times.size()));
      const size_t index = documented.size();
      const size_t element = index < expected.size() ? expected[index].size : 0;
      for (size_t i = 0; i < count; ++i) documented.push_back({kind, element});
      EXPECT_EQ(number(row[1]), element * count);
      if (conditional.count(index) != 0) {
        EXPECT_NE(row[3].find("only"), std::string::npos)
            << "a field stored only under a condition says so";
      }
      offset += number(row[1]);
    }
    EXPECT_EQ(documented, expected);
    EXPECT_EQ(offset, channel.encoded);
  }
}

// The video frame element as the note reads it: behind the frame type, the id
// of the frame depended on only for DependsOnPrior; tags 1 whenever the frame
// depends on one (here the Init, id 1), 0 with the values absent otherwise.
TEST(FormatDoc, VideoFrameTags) {
  std::array<uint8_t, channel_of<VideoFrameDescriptorVorlin>().slot> slot{};
  const VideoDependency init{1, 1000};
  ASSERT_TRUE(
      encode_record(make_video_frame_record(FrameType_DependsOnPrior, 5, init, 77), slot).ok());
  EXPECT_EQ(read_le(slot.data(), 0, 4), 3u);  // frame type
  EXPECT_EQ(read_le(slot.data(), 4, 4), 1u);  // depended on
  EXPECT_EQ(read_le(slot.data(), 8, 4), 5u);  // frame id
  EXPECT_EQ(slot[12], 1);                     // tag
  EXPECT_EQ(read_le(slot.data(), 13, 8), 1000u);
  EXPECT_EQ(slot[21], 1);  // tag
  EXPECT_EQ(read_le(slot.data(), 22, 4), 1u);
  EXPECT_EQ(read_le(slot.data(), 26, 4), 77u);  // packet length

  ASSERT_TRUE(
      encode_record(make_video_frame_record(FrameType_KeyFrame, 6, std::nullopt, 88), slot).ok());
  EXPECT_EQ(read_le(slot.data(), 0, 4), 2u);  // no depended-on id behind a KeyFrame
  EXPECT_EQ(read_le(slot.data(), 4, 4), 6u);
  EXPECT_EQ(slot[8], 0);  // tag, no time
  EXPECT_EQ(slot[9], 0);  // tag, no id
  EXPECT_EQ(read_le(slot.data(), 10, 4), 88u);
}

// The header's note on bulk reads through the generic queries names every
// channel as class/property.
TEST(FormatDoc, TheHeaderNamesEveryChannel) {
  const std::optional<std::string> file = tamsil_test::project_file_text("include/tamsil.h");
  ASSERT_TRUE(file.has_value()) << tamsil_test::project_path("include/tamsil.h");
  // The comment's lines joined, without their leading " * ".
  std::string header;
  std::istringstream lines(*file);
  for (std::string line; std::getline(lines, line);) {
    const size_t text = line.find_first_not_of(" *");
    if (text != std::string::npos) header += line.substr(text) + " ";
  }
  const size_t note = header.find("Bulk reads:");
  ASSERT_NE(note, std::string::npos);
  const std::string text = header.substr(note, header.find("*/", note) - note);
  for (const Channel& channel : kChannels) {
    const std::string name = std::string(channel.cls) + "/" + std::string(channel.prop);
    const size_t at = text.find(name);
    EXPECT_NE(at, std::string::npos) << name;
    if (at != std::string::npos) {
      EXPECT_TRUE(at + name.size() < text.size() &&
                  std::string(" ,").find(text[at + name.size()]) != std::string::npos)
          << name << " is followed by " << text.substr(at + name.size(), 1);
    }
  }
}

TEST(FormatDoc, ReaderLimits) {
  const std::vector<Row> rows = table("## Reading");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(number(rows[0][1]), kMaxStoredArray);
  EXPECT_EQ(number(rows[1][1]), kMaxDescriptorsRead);
  EXPECT_EQ(number(rows[2][1]), kNameSize);
  // The writers' splitting limits named in the text.
  std::string text;
  for (const std::string& line : doc_lines()) text += line + " ";
  for (const size_t limit : {kMaxSamplesPerRecord, kMaxArrayInput, kMaxDescriptorsPerRecord}) {
    EXPECT_NE(text.find(" " + std::to_string(limit) + " "), std::string::npos) << limit;
  }
}

}  // namespace
}  // namespace tamsil
