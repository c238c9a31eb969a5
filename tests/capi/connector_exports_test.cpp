// The connector and stacked-file exports through the shared library. The
// recordings are written byte by byte: the two header words and the end
// record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "capi/support/log_capture.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace {

// ---------------------------------------------------------------------------
// Log capture

using Logged = tamsil_test::LogLine;

// Often called only for its effect: draining just before an action leaves the next drain with the
// lines of that action alone.
std::vector<Logged> drain() { return tamsil_test::drain_log(); }

// Keeps the order in which the lines were logged.
std::vector<Logged> at_level(const std::vector<Logged>& lines, LogLevel level) {
  std::vector<Logged> out;
  for (const Logged& line : lines) {
    if (line.level == level) out.push_back(line);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Recording bytes

struct Triple {
  uint8_t major, minor, patch;
};

// The array reference accepts four-letter literals only, since the fifth char is the terminating
// zero, which is not written. A word takes 8 bytes: "VRLN" with {2, 0, 0} becomes 56 52 4C 4E 00
// 02 00 00 in hex.
void append_word(std::vector<uint8_t>& out, const char (&magic)[5], Triple v) {
  out.insert(out.end(), magic, magic + 4);
  out.insert(out.end(), {0, v.major, v.minor, v.patch});
}

// The stream header (stream word, then data-layer word) and the end record.
std::vector<uint8_t> recording(Triple stream = {2, 0, 0}, Triple data = {4, 0, 0}) {
  // The result is 21 bytes long: two words of 8 bytes and 5 for the end record. The defaults are
  // the versions that the compatibility check accepts.
  std::vector<uint8_t> out;
  append_word(out, "VRLN", stream);
  append_word(out, "TMSL", data);
  out.insert(out.end(), {5, 0, 0, 0, 0});
  return out;
}

std::vector<uint8_t> header_only() {
  std::vector<uint8_t> out = recording();
  // Keeps the two 8-byte words and cuts off the end record, as in a stream that is still being
  // written.
  out.resize(16);
  return out;
}

// Every test starts with an empty log queue at level Trace and a temporary
// directory of its own.
class ConnectorTest : public ::testing::Test {
 protected:
  // The random name keeps test processes that run at the same time out of each other's files.
  void SetUp() override {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("tamsil-connector-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // An empty name gives the directory with a trailing separator, because path's operator/ adds
  // one. Tests that need a file name as raw bytes append it to at("").
  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  // The file is closed when `out` goes out of scope, so the bytes can be read through the returned
  // path. An existing file is truncated, which lets loops reuse one name.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = at(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The stream buffer iterator takes the bytes as they are, without skipping white space. A file
  // that cannot be opened yields an empty vector, so a comparison fails instead of throwing.
  std::vector<uint8_t> contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Built together with the fixture, so the capture is in place before SetUp() and the test body
  // run.
  tamsil_test::LogCapture log_{LogLevel_Trace};
  std::filesystem::path dir_;
};

// A handle value that is not null, to see that a failing constructor nulls
// it. It is never dereferenced.
template <class Handle>
Handle* not_null() {
  return reinterpret_cast<Handle*>(uintptr_t{0x10});
}

// The recordings carry three numbers per word, so the fourth, `build`, is expected to be 0.
void expect_version(const Version& v, Triple expected, const char* what) {
  EXPECT_EQ(v.major, expected.major) << what;
  EXPECT_EQ(v.minor, expected.minor) << what;
  EXPECT_EQ(v.patch, expected.patch) << what;
  EXPECT_EQ(v.build, 0) << what;
}

// Calls `call` and expects Error with exactly one log line, the frame's line
// for `name` with `message`.
void expect_failure(const std::function<Error()>& call, const std::string& name,
                    const std::string& message) {
  // Drops lines left by earlier calls, which would spoil the count of one below.
  drain();
  EXPECT_EQ(call(), Error_Error) << name;
  const std::vector<Logged> lines = drain();
  // The assertion guards lines[0]. In a helper it returns from the helper only, and the calling
  // test goes on.
  ASSERT_EQ(lines.size(), 1u) << name;
  EXPECT_EQ(lines[0].level, LogLevel_Error);
  EXPECT_EQ(lines[0].message, "Error in (" + name + "): " + message);
}

// The version queries and the compatibility check, each expected to fail with
// `message`.
void expect_queries_fail(WorldConnector* connector, const std::string& message) {
  // The nines differ from every version used in these tests, so a failing query that still wrote
  // its result would show.
  Version version{9, 9, 9, 9};
  expect_failure([&] { return world_connector_app_version(connector, &version); },
                 "world_connector_app_version", message);
  expect_failure([&] { return world_connector_stream_version(connector, &version); },
                 "world_connector_stream_version", message);
  expect_failure([&] { return world_connector_check_compatible(connector); },
                 "world_connector_check_compatible", message);
  EXPECT_EQ(version.major, 9) << "out-parameters are written on success only";
  EXPECT_EQ(version.build, 9);
}

// Exactly one record was queued since the last drain: the frame's error line
// of the export `name`.
void expect_one_error_line(const std::string& name) {
  // Does not drain beforehand, unlike expect_failure(): the caller has to do so before the call
  // under test.
  const std::vector<Logged> lines = drain();
  ASSERT_EQ(lines.size(), 1u) << name;
  // rfind() from position 0 can only match at the very start, which makes this a prefix test. The
  // text after the prefix may differ between systems and is left open.
  EXPECT_EQ(lines[0].message.rfind("Error in (" + name + "): ", 0), 0u) << lines[0].message;
}

// check_compatible succeeds, or fails with "Format not compatible.".
void expect_compatibility(WorldConnector* connector, bool compatible) {
  // The failing branch also checks the logged line and leaves the queue empty. The succeeding
  // branch looks at the returned code alone and leaves the queue as it is.
  if (compatible) {
    EXPECT_EQ(world_connector_check_compatible(connector), Error_Ok);
  } else {
    expect_failure([&] { return world_connector_check_compatible(connector); },
                   "world_connector_check_compatible", "Format not compatible.");
  }
}

// ---------------------------------------------------------------------------
// Files

TEST_F(ConnectorTest, FileReportsItsVersionsAndCompatibility) {
  // Only the major numbers decide: 2.3.4 with 4.5.6 passes, while a stream major of 1 or 3 and a
  // data major of 3 or 5 fail, so older is refused like newer. The last row has the accepted
  // majors swapped between the words.
  const struct {
    Triple stream, data;
    bool compatible;
  } cases[] = {
      {{2, 0, 0}, {4, 0, 0}, true},   {{2, 3, 4}, {4, 5, 6}, true},
      {{3, 0, 0}, {4, 0, 0}, false},  {{1, 0, 0}, {4, 0, 0}, false},
      {{2, 0, 0}, {5, 0, 0}, false},  {{2, 0, 0}, {3, 9, 9}, false},
      {{4, 0, 0}, {2, 0, 0}, false},  // the words' roles are not interchangeable
  };
  for (const auto& c : cases) {
    // The conversions to int make the numbers print as digits; a uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(testing::Message() << int{c.stream.major} << "." << int{c.stream.minor} << " / "
                                    << int{c.data.major} << "." << int{c.data.minor});
    const std::string path = write("rec.tamsil", recording(c.stream, c.data));
    WorldConnector* connector = not_null<WorldConnector>();
    ASSERT_EQ(world_connector_from_file(&connector, path.c_str()), Error_Ok);
    ASSERT_NE(connector, nullptr);

    // Starts at the opposite value, so the check below proves that the call wrote it. A file has
    // its header at hand, so no polling is needed as with the network.
    ConnectionReadyState state = ConnectionReadyState_NotReady;
    EXPECT_EQ(world_connector_connection_state(connector, &state), Error_Ok);
    EXPECT_EQ(state, ConnectionReadyState_HeadersReady);
    Version stream{}, data{};
    // The versions can be read from an incompatible recording too: opening and querying succeed in
    // every row, and only the compatibility check refuses.
    EXPECT_EQ(world_connector_stream_version(connector, &stream), Error_Ok);
    EXPECT_EQ(world_connector_app_version(connector, &data), Error_Ok);
    expect_version(stream, c.stream, "stream");
    expect_version(data, c.data, "data layer");
    expect_compatibility(connector, c.compatible);
    EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
    EXPECT_EQ(connector, nullptr);
  }
}

TEST_F(ConnectorTest, MissingFileIsOneErrorLineFromTheFramesLogSite) {
  // The test expects exactly one line from the failed open, so the queue must be empty before it.
  drain();
  WorldConnector* connector = not_null<WorldConnector>();
  EXPECT_EQ(world_connector_from_file(&connector, at("missing.tamsil").c_str()), Error_Error);
  EXPECT_EQ(connector, nullptr);
  const std::vector<Logged> lines = drain();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel_Error);
  const std::string prefix = "Error in (world_connector_from_file): ";
  // Asserted rather than expected, because the search below starts right behind the prefix.
  ASSERT_EQ(lines[0].message.rfind(prefix, 0), 0u) << lines[0].message;
  // The operating system's own text, without causes.
  EXPECT_NE(lines[0].message.find(tamsil_test::missing_file_text(), prefix.size()),
            std::string::npos)
      << lines[0].message;
  EXPECT_EQ(lines[0].message.find("Caused by"), std::string::npos) << lines[0].message;

  // A failure of another export comes from the same file and line.
  MultipleFiles* list = nullptr;
  // A connector over an empty list is a cheap way to a second failure in a different export: it
  // opens, and then its compatibility check has no recording to look at.
  ASSERT_EQ(multiple_files_new(&list), Error_Ok);
  ASSERT_EQ(world_connector_from_multiple_files(&connector, list), Error_Ok);
  drain();
  EXPECT_EQ(world_connector_check_compatible(connector), Error_Error);
  const std::vector<Logged> other = drain();
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].file, lines[0].file);
  EXPECT_EQ(other[0].line, lines[0].line);
  // Two placeholder locations would also be equal, so the comparison above proves something only
  // if the file and line are real.
  EXPECT_NE(lines[0].file, "<unknown>");
  EXPECT_NE(lines[0].line, 0u);
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  EXPECT_EQ(multiple_files_destroy(&list), Error_Ok);
}

TEST_F(ConnectorTest, PathsThatAreNoRecordingFileAreErrors) {
  std::filesystem::create_directory(at("dir.tamsil"));
  // Named strings, because `cases` keeps only their c_str() pointers; those of temporaries would
  // dangle by the time the loop runs.
  const std::string directory = at("dir.tamsil");
  const std::string fifo = at("fifo.tamsil");
  // The bytes FF and FE occur nowhere in UTF-8. The null path is expected to give Error_Error with
  // a log line, not the silent Error_NullPointerPassed that null handles and out-pointers give.
  std::vector<const char*> cases = {directory.c_str(), "\xff\xfe.tamsil", nullptr};
  // Opening a FIFO for reading normally waits until someone writes to it, so an export that did so
  // would hang this test instead of failing it.
  if (tamsil_test::has_fifos()) {
    ASSERT_TRUE(tamsil_test::make_fifo(fifo));
    cases.push_back(fifo.c_str());
  }
  for (const char* path : cases) {
    SCOPED_TRACE(path == nullptr ? "null" : path);
    drain();
    WorldConnector* connector = not_null<WorldConnector>();
    EXPECT_EQ(world_connector_from_file(&connector, path), Error_Error);
    EXPECT_EQ(connector, nullptr);
    expect_one_error_line("world_connector_from_file");
  }
  // Skipping comes last, so that the checks of the other paths have already run and a failure
  // among them still counts.
  if (!tamsil_test::has_fifos())
    GTEST_SKIP() << tamsil_test::kNoFifos << " (the other paths passed)";
}

// File names are UTF-8 on every OS: a recording written under a name with
// characters beyond ASCII has that name on disk (not one in another code
// page) and opens again.
TEST_F(ConnectorTest, RecordingsKeepTheirUtf8Names) {
  // The hyphens and the dot also end the hex escapes. A letter from a to f or a digit in their
  // place would be read as part of the escape before it.
  const std::string name = "caf\xC3\xA9-\xCE\xB4-\xE6\x97\xA5.tamsil";  // café-δ-日.tamsil
  // Joined as bytes. Passing the name through at() would build a path from a narrow string, which
  // Windows reads in the current code page.
  const std::string path = at("") + name;
  WorldWriter* writer = nullptr;
  ASSERT_EQ(world_writer_from_uri(&writer, path.c_str()), Error_Ok);
  ASSERT_EQ(world_writer_destroy(&writer), Error_Ok);
  // A path built from char8_t text is taken as UTF-8 on every system, so this finds the file
  // without relying on the conversion under test.
  const std::u8string utf8(name.begin(), name.end());
  const std::filesystem::path on_disk = dir_ / std::filesystem::path(utf8);
  ASSERT_TRUE(std::filesystem::exists(on_disk));
  EXPECT_EQ(std::filesystem::file_size(on_disk), 21u) << "the header and the end record";
  // Counting the entries rules out a second file under a converted name beside the right one.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    const std::u8string found = entry.path().filename().u8string();
    EXPECT_EQ(std::string(found.begin(), found.end()), name);
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_file(&connector, path.c_str()), Error_Ok);
  expect_compatibility(connector, true);
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
}

// The companion is found beside a recording without extension in a folder
// with a dot in its name, whatever separators the path uses: this OS's own
// (on Windows '\' after a drive prefix) or '/'. The incompatible companion
// shows that it was merged.
TEST_F(ConnectorTest, CompanionBesideARecordingInADottedFolder) {
  const std::filesystem::path folder = dir_ / "dir.d";
  std::filesystem::create_directory(folder);
  write("dir.d/rec", recording());
  // The recording alone would pass the check; data major 5 in the companion is what makes it fail
  // below.
  write("dir.d/rec.x", recording({2, 0, 0}, {5, 0, 0}));
  // The last dot of dir.d/rec belongs to the folder. Cutting there and adding .x gives dir.x, and
  // since this file is compatible, choosing it would make the check succeed and the test fail.
  write("dir.x", recording());  // where a path cut at the folder's dot would look
  const std::filesystem::path recording_path = folder / "rec";
  // The two spellings differ on Windows only. Elsewhere they are the same string and the second
  // round repeats the first.
  for (const std::string& path : {recording_path.string(), recording_path.generic_string()}) {
    SCOPED_TRACE(path);
    WorldConnector* connector = nullptr;
    ASSERT_EQ(world_connector_from_file(&connector, path.c_str()), Error_Ok);
    expect_compatibility(connector, false);
    EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  }
}

// ---------------------------------------------------------------------------
// Companion files

TEST_F(ConnectorTest, CompanionFileIsMergedSkippedOrIgnored) {
  // What is placed at rec.x before the recording is opened. Itself and Link also decide how the
  // recording comes about, so they are left out of the common write after the switch.
  enum Companion { None, Compatible, Incompatible, BadMagic, Short, Directory, Fifo, Itself, Link };
  const struct {
    const char* what;
    const char* recording;  // the name opened
    Companion companion;
    // The two flags together tell the outcomes apart: a warning with a compatible result means the
    // companion was skipped, no warning with an incompatible result means it was merged.
    bool warned;
    bool compatible;  // an incompatible companion shows that it was merged
  } cases[] = {
      {"no companion", "rec.tamsil", None, false, true},
      {"compatible companion", "rec.tamsil", Compatible, false, true},
      {"incompatible companion", "rec.tamsil", Incompatible, false, false},
      {"recording without extension", "rec", Incompatible, false, false},
      {"companion not a stream", "rec.tamsil", BadMagic, true, true},
      {"companion shorter than a header", "rec.tamsil", Short, true, true},
      {"companion a directory", "rec.tamsil", Directory, true, true},
      {"companion a FIFO", "rec.tamsil", Fifo, true, true},
      {"recording is its own companion", "rec.x", Itself, true, true},
      {"recording a link to its companion", "rec.tamsil", Link, true, true},
  };
  std::string skipped;  // the cases this OS cannot set up, and why
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from an empty directory; a rec.x left by the case before would be picked
    // up, even in the case without a companion.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The companion's name replaces the extension or, without one, is appended: rec.tamsil and rec
    // both lead to rec.x, and so does rec.x, which makes that recording its own companion.
    const std::string companion = at("rec.x");
    switch (c.companion) {
      case None:
        break;
      case Compatible:
        write("rec.x", recording({2, 1, 0}, {4, 1, 0}));
        break;
      case Incompatible:
        write("rec.x", recording({2, 0, 0}, {5, 0, 0}));
        break;
      case BadMagic:
        // A full 16 bytes with a valid second word, so the wrong first magic is the only reason to
        // refuse it.
        write("rec.x", {'N', 'O', 'P', 'E', 0, 2, 0, 0, 'T', 'M', 'S', 'L', 0, 4, 0, 0});
        break;
      case Short:
        // Six bytes that begin like a valid header, so it is the length that fails and not the
        // magic.
        write("rec.x", {'V', 'R', 'L', 'N', 0, 2});
        break;
      case Directory:
        std::filesystem::create_directory(companion);
        break;
      case Fifo:
        if (!tamsil_test::has_fifos()) {
          skipped += std::string("; ") + tamsil_test::kNoFifos;
          // Inside the switch, `continue` applies to the loop: the case ends before a recording is
          // written or opened.
          continue;
        }
        ASSERT_TRUE(tamsil_test::make_fifo(companion));
        break;
      case Itself:
        write("rec.x", recording());
        break;
      case Link: {
        write("rec.x", recording());
        std::error_code error;
        // The overload with an error code reports instead of throwing, because some systems deny
        // symbolic links to ordinary users. Such a case is noted as skipped.
        std::filesystem::create_symlink(companion, at("rec.tamsil"), error);
        if (error) {
          skipped += std::string("; no symbolic link can be made here: ") + error.message();
          continue;
        }
        break;
      }
    }
    // For Itself the recording already exists as rec.x. For Link a write would follow the link and
    // land in the companion.
    if (c.companion != Itself && c.companion != Link) write(c.recording, recording());

    drain();
    WorldConnector* connector = nullptr;
    ASSERT_EQ(world_connector_from_file(&connector, at(c.recording).c_str()), Error_Ok);
    const std::vector<Logged> lines = drain();
    // An unusable companion must not fail the open, so it may cause a warning but no Error line.
    EXPECT_TRUE(at_level(lines, LogLevel_Error).empty());
    const std::vector<Logged> warnings = at_level(lines, LogLevel_Warn);
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      // The warning has to name the companion's path, so that a user can tell which file was left
      // out.
      EXPECT_NE(warnings[0].message.find(companion), std::string::npos) << warnings[0].message;
    }

    // The versions are the recording's, whatever the companion holds.
    Version data{};
    EXPECT_EQ(world_connector_app_version(connector, &data), Error_Ok);
    expect_version(data, {4, 0, 0}, "data layer");
    expect_compatibility(connector, c.compatible);
    EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  }
  // Every entry in `skipped` begins with "; ", so the entries continue this sentence directly.
  if (!skipped.empty()) GTEST_SKIP() << "the other cases passed" << skipped;
}

// ---------------------------------------------------------------------------
// Stacked files

TEST_F(ConnectorTest, EmptyListOpensAndHasNoRecording) {
  MultipleFiles* list = not_null<MultipleFiles>();
  ASSERT_EQ(multiple_files_new(&list), Error_Ok);
  ASSERT_NE(list, nullptr);
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_multiple_files(&connector, list), Error_Ok);
  ASSERT_NE(connector, nullptr);
  // Set to the ready value on purpose: the failing call must leave it alone, which the check after
  // it confirms.
  ConnectionReadyState state = ConnectionReadyState_HeadersReady;
  expect_failure([&] { return world_connector_connection_state(connector, &state); },
                 "world_connector_connection_state", "No recording present");
  EXPECT_EQ(state, ConnectionReadyState_HeadersReady);
  // Opening an empty list succeeds, and the lack of a recording comes up only in the queries, with
  // the same message from each.
  expect_queries_fail(connector, "No recording present");
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  EXPECT_EQ(multiple_files_destroy(&list), Error_Ok);
}

TEST_F(ConnectorTest, EveryStackedFileIsCheckedForCompatibility) {
  const std::string good = write("a.tamsil", recording());
  const std::string newer = write("b.tamsil", recording({3, 0, 0}, {4, 0, 0}));
  // The incompatible file stands second, third and first in turn, so a check that looked only at
  // the first or only at the last file would fail a row. The same path may be listed twice.
  const struct {
    std::vector<std::string> paths;
    bool compatible;
    Triple stream;  // the first file's
  } cases[] = {
      {{good}, true, {2, 0, 0}},
      {{good, good}, true, {2, 0, 0}},
      {{good, newer}, false, {2, 0, 0}},
      {{good, good, newer}, false, {2, 0, 0}},
      {{newer, good}, false, {3, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paths.size() << " files, compatible " << c.compatible);
    MultipleFiles* list = nullptr;
    ASSERT_EQ(multiple_files_new(&list), Error_Ok);
    for (const std::string& path : c.paths) {
      ASSERT_EQ(multiple_files_add_file(list, path.c_str()), Error_Ok);
    }
    WorldConnector* connector = nullptr;
    ASSERT_EQ(world_connector_from_multiple_files(&connector, list), Error_Ok);
    // The list stays the caller's: changing or freeing it leaves the connector.
    ASSERT_EQ(multiple_files_add_file(list, "not opened.tamsil"), Error_Ok);
    EXPECT_EQ(multiple_files_destroy(&list), Error_Ok);

    ConnectionReadyState state = ConnectionReadyState_NotReady;
    EXPECT_EQ(world_connector_connection_state(connector, &state), Error_Ok);
    EXPECT_EQ(state, ConnectionReadyState_HeadersReady);
    Version stream{};
    EXPECT_EQ(world_connector_stream_version(connector, &stream), Error_Ok);
    // In the last row the first file is the incompatible one, and its 3.0.0 is still what the
    // query reports.
    expect_version(stream, c.stream, "stream of the first file");
    expect_compatibility(connector, c.compatible);
    EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  }
}

TEST_F(ConnectorTest, StackedFileThatCannotBeOpenedFailsTheConnector) {
  const std::string good = write("a.tamsil", recording());
  std::filesystem::create_directory(at("dir.tamsil"));
  // Range-for keeps the list of temporary strings alive for the whole loop, so the reference stays
  // valid.
  for (const std::string& bad : {at("missing.tamsil"), at("dir.tamsil")}) {
    SCOPED_TRACE(bad);
    MultipleFiles* list = nullptr;
    ASSERT_EQ(multiple_files_new(&list), Error_Ok);
    // The good file comes first, so the failure arises at the second entry and must still leave no
    // connector behind.
    ASSERT_EQ(multiple_files_add_file(list, good.c_str()), Error_Ok);
    // Adding succeeds for a missing file and for a directory: a path's target is examined when the
    // connector is made, not when the path is added.
    ASSERT_EQ(multiple_files_add_file(list, bad.c_str()), Error_Ok);
    drain();
    WorldConnector* connector = not_null<WorldConnector>();
    EXPECT_EQ(world_connector_from_multiple_files(&connector, list), Error_Error);
    EXPECT_EQ(connector, nullptr);
    expect_one_error_line("world_connector_from_multiple_files");
    // A failed constructor does not take the list over; the caller still has to free it.
    EXPECT_EQ(multiple_files_destroy(&list), Error_Ok);
  }
}

TEST_F(ConnectorTest, AddingAPathFollowsTheStringRule) {
  MultipleFiles* list = nullptr;
  ASSERT_EQ(multiple_files_new(&list), Error_Ok);
  // A null path counts as a bad string and gives Error_Error with a log line. Only a null list
  // handle gives Error_NullPointerPassed here.
  EXPECT_EQ(multiple_files_add_file(list, nullptr), Error_Error);
  // C0 AF spells '/' in two bytes: the payload bits 00000 and 101111 give 2F, which UTF-8 allows
  // only as a single byte.
  EXPECT_EQ(multiple_files_add_file(list, "\xc0\xaf.tamsil"), Error_Error);  // overlong form
  // One line for each of the two refused calls.
  EXPECT_EQ(at_level(drain(), LogLevel_Error).size(), 2u);
  // Nothing was added: the empty list still opens.
  WorldConnector* connector = nullptr;
  // Had one of the refused paths entered the list, this would fail as it does for a file that
  // cannot be opened.
  EXPECT_EQ(world_connector_from_multiple_files(&connector, list), Error_Ok);
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  EXPECT_EQ(multiple_files_destroy(&list), Error_Ok);
}

// ---------------------------------------------------------------------------
// Handles and null pointers

TEST_F(ConnectorTest, DestroyingTwiceIsOkThenNullPointerPassed) {
  const std::string path = write("rec.tamsil", recording());
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_file(&connector, path.c_str()), Error_Ok);
  drain();
  // A successful destroy sets the caller's pointer to null, so the second call passes a null
  // handle and not a stale one.
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  EXPECT_EQ(connector, nullptr);
  EXPECT_EQ(world_connector_destroy(&connector), Error_NullPointerPassed);
  EXPECT_EQ(world_connector_destroy(nullptr), Error_NullPointerPassed);

  MultipleFiles* list = nullptr;
  ASSERT_EQ(multiple_files_new(&list), Error_Ok);
  ASSERT_EQ(multiple_files_add_file(list, path.c_str()), Error_Ok);
  EXPECT_EQ(multiple_files_destroy(&list), Error_Ok);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(multiple_files_destroy(&list), Error_NullPointerPassed);
  EXPECT_EQ(multiple_files_destroy(nullptr), Error_NullPointerPassed);
  // Neither the successful destroys nor the refused ones log anything; Error_NullPointerPassed is
  // told by the return value alone.
  EXPECT_TRUE(drain().empty());
}

TEST_F(ConnectorTest, NullHandlesAndOutPointersAreNullPointerPassed) {
  const std::string path = write("rec.tamsil", recording());
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_file(&connector, path.c_str()), Error_Ok);
  drain();
  ConnectionReadyState state = ConnectionReadyState_NotReady;
  Version version{};
  // Null handles come first, then null out-pointers with a valid handle, then exports that have
  // another null argument. Each call has a single null that matters; the null mirror of the
  // network call is a permitted value.
  const std::function<Error()> calls[] = {
      [&] { return world_connector_connection_state(nullptr, &state); },
      [&] { return world_connector_app_version(nullptr, &version); },
      [&] { return world_connector_stream_version(nullptr, &version); },
      [&] { return world_connector_check_compatible(nullptr); },
      [&] { return world_connector_connection_state(connector, nullptr); },
      [&] { return world_connector_app_version(connector, nullptr); },
      [&] { return world_connector_stream_version(connector, nullptr); },
      [&] { return multiple_files_add_file(nullptr, path.c_str()); },
      [&] { return multiple_files_new(nullptr); },
      [&] { return world_connector_from_file(nullptr, path.c_str()); },
      [&] { return world_connector_from_network(nullptr, "127.0.0.1:1", nullptr); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    // The index tells which lambda failed, since the calls have no names of their own.
    EXPECT_EQ(calls[i](), Error_NullPointerPassed) << "call " << i;
  }
  // Even when the list is what is null, a valid out-pointer is reset, so the caller is not left
  // with the old value.
  WorldConnector* from_list = not_null<WorldConnector>();
  EXPECT_EQ(world_connector_from_multiple_files(&from_list, nullptr), Error_NullPointerPassed);
  EXPECT_EQ(from_list, nullptr);
  EXPECT_EQ(world_connector_from_multiple_files(nullptr, nullptr), Error_NullPointerPassed);
  EXPECT_TRUE(drain().empty());
  // The connector is untouched by the refused calls.
  EXPECT_EQ(world_connector_check_compatible(connector), Error_Ok);
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
}

// ---------------------------------------------------------------------------
// Network

// The connector's recording is of this library's versions, and compatible.
void expect_this_librarys_versions(WorldConnector* connector) {
  Version stream{}, data{};
  EXPECT_EQ(world_connector_stream_version(connector, &stream), Error_Ok);
  EXPECT_EQ(world_connector_app_version(connector, &data), Error_Ok);
  // The same numbers as the defaults of recording(), so header_only() sent by a test and a header
  // made by the library's own writer both satisfy this.
  expect_version(stream, {2, 0, 0}, "stream");
  expect_version(data, {4, 0, 0}, "data layer");
  EXPECT_EQ(world_connector_check_compatible(connector), Error_Ok);
}

// A listening TCP socket on 127.0.0.1 with a port of the OS's choosing.
using Listener = tamsil_test::TcpListener;

// Polls the connection state with short sleeps, at most 2 s.
bool headers_arrive(WorldConnector* connector) {
  // Returns at the first ready state, so the full time passes only when the headers do not come. A
  // failing query ends the wait at once.
  for (int i = 0; i < 200; ++i) {
    ConnectionReadyState state = ConnectionReadyState_NotReady;
    if (world_connector_connection_state(connector, &state) != Error_Ok) return false;
    if (state == ConnectionReadyState_HeadersReady) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(ConnectorTest, AddressesThatDoNotParseCreateNoMirror) {
  // These include a host name instead of a numeric address, a drive-like prefix, addresses without
  // a port, and 65536, one more than the largest 16-bit port.
  const char* const cases[] = {"localhost:6677", "C:recording.tamsil", "127.0.0.1",
                               "[::1]", "", "127.0.0.1:65536"};
  const std::string mirror = at("mirror.tamsil");
  for (const char* uri : cases) {
    SCOPED_TRACE(uri);
    drain();
    WorldConnector* connector = not_null<WorldConnector>();
    EXPECT_EQ(world_connector_from_network(&connector, uri, mirror.c_str()), Error_Error);
    EXPECT_EQ(connector, nullptr);
    // Shows that the address is parsed before the mirror is opened; the other order would leave a
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(mirror));
    expect_one_error_line("world_connector_from_network");
    // The call before has set the pointer to null, so it gets a non-null value again before the
    // variant without a mirror.
    connector = not_null<WorldConnector>();
    EXPECT_EQ(world_connector_from_network(&connector, uri, nullptr), Error_Error);
    EXPECT_EQ(connector, nullptr);
  }
  WorldConnector* connector = not_null<WorldConnector>();
  EXPECT_EQ(world_connector_from_network(&connector, nullptr, mirror.c_str()), Error_Error);
  EXPECT_EQ(connector, nullptr);
  EXPECT_FALSE(std::filesystem::exists(mirror));
}

// The text after "Error in (name): " of the one Error line logged since the
// last drain.
std::string one_error_text(const std::string& name) {
  // Lines of lower levels are allowed here and dropped, unlike in expect_one_error_line().
  const std::vector<Logged> lines = at_level(drain(), LogLevel_Error);
  if (lines.size() != 1) {
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // string, so the failure is recorded by hand.
    ADD_FAILURE() << name << " logged " << lines.size() << " lines";
    return {};
  }
  const std::string prefix = "Error in (" + name + "): ";
  EXPECT_EQ(lines[0].message.rfind(prefix, 0), 0u) << lines[0].message;
  // The check above does not stop the function. For a message shorter than the prefix, substr() at
  // prefix.size() would throw; the smaller of the two sizes yields an empty text instead.
  return lines[0].message.substr(std::min(prefix.size(), lines[0].message.size()));
}

// Writing into a FIFO, as a recording file or as a network reader's mirror,
// would wait for a reader of the pipe: both are refused at once, with the
// error that reading the FIFO gives.
TEST_F(ConnectorTest, AFifoIsRefusedAtOnceForWritingToo) {
  if (!tamsil_test::has_fifos()) GTEST_SKIP() << tamsil_test::kNoFifos;
  const std::string fifo = at("fifo.tamsil");
  ASSERT_TRUE(tamsil_test::make_fifo(fifo));
  drain();
  WorldConnector* reading = not_null<WorldConnector>();
  EXPECT_EQ(world_connector_from_file(&reading, fifo.c_str()), Error_Error);
  // The text that reading gives serves as the reference for the writer and the mirror below.
  const std::string refused = one_error_text("world_connector_from_file");
  // one_error_text() returns an empty string on trouble, and two empty strings would compare equal
  // further down.
  EXPECT_NE(refused, "");

  WorldWriter* writer = reinterpret_cast<WorldWriter*>(uintptr_t{0x1234});
  // Set by the callable, which returns nothing itself, and examined after it has run.
  Error written = Error_Ok;
  EXPECT_TRUE(tamsil_test::returns_at_once(
      [&] { written = world_writer_from_uri(&writer, fifo.c_str()); }, fifo));
  EXPECT_EQ(written, Error_Error);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(one_error_text("world_writer_from_uri"), refused);
  if (writer != nullptr) world_writer_destroy(&writer);

  // A real listener makes the address good, which leaves the FIFO as the only cause for the
  // refusal.
  Listener server;
  WorldConnector* connector = not_null<WorldConnector>();
  Error connected = Error_Ok;
  EXPECT_TRUE(tamsil_test::returns_at_once(
      [&] {
        connected = world_connector_from_network(&connector, server.uri().c_str(), fifo.c_str());
      },
      fifo));
  EXPECT_EQ(connected, Error_Error);
  EXPECT_EQ(connector, nullptr);
  EXPECT_EQ(one_error_text("world_connector_from_network"), refused);
  if (connector != nullptr) world_connector_destroy(&connector);
}

TEST_F(ConnectorTest, MirrorPathThatIsNotUtf8IsRefused) {
  // With a server that can be reached, only the mirror's path can make the call fail.
  Listener server;
  // Appended as bytes: a path object would convert them (on Windows, into
  // valid UTF-8 with a replacement character).
  const std::string mirror = at("") + "\xff\xfe.tamsil";
  WorldConnector* connector = not_null<WorldConnector>();
  EXPECT_EQ(world_connector_from_network(&connector, server.uri().c_str(), mirror.c_str()),
            Error_Error);
  EXPECT_EQ(connector, nullptr);
  // Looks at the whole directory, since a converted name would escape a check for the name that
  // was asked for.
  EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "no mirror file of any name";
}

TEST_F(ConnectorTest, ServerThatSendsNothingIsNotReady) {
  Listener server;
  WorldConnector* connector = nullptr;
  // The connection succeeds before the server accepts it, because the system completes it for a
  // listening socket. That lets one thread play both sides.
  ASSERT_EQ(world_connector_from_network(&connector, server.uri().c_str(), nullptr), Error_Ok);
  ASSERT_TRUE(server.accept_client());
  for (int i = 0; i < 3; ++i) {
    // Reset to the ready value in each round, so NotReady must come from the call. Waiting for a
    // header is a successful query and not an error.
    ConnectionReadyState state = ConnectionReadyState_HeadersReady;
    EXPECT_EQ(world_connector_connection_state(connector, &state), Error_Ok);
    EXPECT_EQ(state, ConnectionReadyState_NotReady);
  }
  expect_queries_fail(connector, "State not ready yet.");
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
}

TEST_F(ConnectorTest, HeadersFromTheServerReachTheConnectorAndTheMirror) {
  Listener server;
  const std::string mirror = at("mirror.tamsil");
  WorldConnector* connector = nullptr;
  ASSERT_EQ(world_connector_from_network(&connector, server.uri().c_str(), mirror.c_str()),
            Error_Ok);
  // The mirror exists as soon as the connector does, before any byte has arrived.
  EXPECT_TRUE(std::filesystem::exists(mirror));
  ASSERT_TRUE(server.accept_client());
  // The 16 header bytes are enough for the ready state; no record has to follow.
  ASSERT_TRUE(server.send_all(header_only()));
  ASSERT_TRUE(headers_arrive(connector));

  expect_this_librarys_versions(connector);
  // Destroyed before the mirror is read: a StreamMirror holds back less than 8192 waiting bytes
  // until it is closed, and 16 are far below that.
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  EXPECT_EQ(contents(mirror), header_only());
}

TEST_F(ConnectorTest, AWritersSocketIsReadByANetworkConnector) {
  const std::string uri = tamsil_test::free_loopback_uri();
  WorldWriter* writer = nullptr;
  ASSERT_EQ(world_writer_from_uri(&writer, uri.c_str()), Error_Ok);
  WorldConnector* connector = nullptr;
  // The writer already listens, so this succeeds although the writer has not accepted the client
  // yet.
  ASSERT_EQ(world_connector_from_network(&connector, uri.c_str(), nullptr), Error_Ok);

  // The writer's socket acts on writes and flushes only: a flush accepts the
  // waiting client and sends it the header.
  ConnectionReadyState state = ConnectionReadyState_NotReady;
  // headers_arrive() would not do here, as it never flushes the writer and the header would not be
  // sent. The loop serves both ends in turn from one thread, for at most 200 rounds.
  for (int i = 0; i < 200 && state != ConnectionReadyState_HeadersReady; ++i) {
    ASSERT_EQ(world_writer_flush(writer), Error_Ok);
    ASSERT_EQ(world_connector_connection_state(connector, &state), Error_Ok);
    if (state != ConnectionReadyState_HeadersReady) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The loop also ends when its rounds run out, so the state has to be checked again.
  ASSERT_EQ(state, ConnectionReadyState_HeadersReady);

  expect_this_librarys_versions(connector);
  // The connector goes first, so the writer is destroyed after its client has left and must still
  // report success.
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  EXPECT_EQ(world_writer_destroy(&writer), Error_Ok);
}

}  // namespace
