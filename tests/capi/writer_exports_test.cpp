// The writer's exports and the frames around them, through the shared
// library's exported symbols.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capi/support/log_capture.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace {

using tamsil_test::LogCapture;
using tamsil_test::LogLine;

namespace fs = std::filesystem;

// The bytes a callback writer produced, and a way to make it fail.
struct CallbackBytes {
  // The export takes a plain function with no user-data argument, so what the callback gathers has
  // to live in statics. They outlast a test, hence the reset in SetUp.
  static inline std::vector<uint8_t> bytes;
  static inline size_t calls = 0;
  // One-shot: on_data clears the flag before it throws, so later calls, such as those while the
  // writer is being destroyed, are recorded as usual. The throwing call is neither counted nor
  // stored.
  static inline bool throw_next = false;

  static void on_data(Sliceu8 data) {
    if (throw_next) {
      throw_next = false;
      throw std::bad_alloc();
    }
    ++calls;
    bytes.insert(bytes.end(), data.data, data.data + data.len);
  }
  // Also called by flushed_stream, so a test that uses that helper loses whatever an earlier
  // writer had left here.
  static void reset() {
    bytes.clear();
    calls = 0;
    throw_next = false;
  }
};

// Gives each test an empty record of callback bytes, a directory of its own and one writer slot
// that is cleaned up even when an assertion ends the test early.
class WriterExports : public ::testing::Test {
 protected:
  void SetUp() override {
    CallbackBytes::reset();
    // The process id and the test's name keep test processes that run side by side out of each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("tamsil_writer_" + std::to_string(tamsil_test::process_id()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The writer goes first, because an open recording could keep the directory from being removed
    // on Windows. A test that puts garbage_handle() into writer_ relies on the export to null it,
    // or this line would pass the garbage to destroy.
    if (writer_ != nullptr) world_writer_destroy(&writer_);
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, so a failed clean-up does not
    // fail the test.
    fs::remove_all(dir_, ignored);
  }

  // Puts the new writer into writer_, so TearDown owns it. A fatal assertion cannot be used in a
  // function that returns a value, so a failure here is only noted and callers check the result
  // with ASSERT_NE.
  WorldWriter* callback_writer() {
    EXPECT_EQ(world_writer_from_callback(&writer_, CallbackBytes::on_data), Error_Ok);
    return writer_;
  }

  fs::path dir_;
  WorldWriter* writer_ = nullptr;
};

// A non-null value that points at no writer. A constructor that fails must overwrite it with null;
// starting from null could not show the difference. It must not reach any export as a handle.
WorldWriter* garbage_handle() { return reinterpret_cast<WorldWriter*>(uintptr_t{0x1234}); }

// ---------------------------------------------------------------------------
// Constructors and the URI rule

struct RefusedUri {
  const char* uri;
  // Only the trace text that names the case when a check fails.
  const char* why;
};

TEST_F(WriterExports, UrisThatMakeNoWriterLeaveTheHandleNullAndLogOneLine) {
  const RefusedUri cases[] = {
      {"localhost:6677", "host names are not resolved"},
      {"C:recording.tamsil", "a drive letter without a separator is a socket address"},
      {"127.0.0.1:99999", "port out of range"},
      {"1.2.3:80", "three octets"},
      {"[::1]6677", "no colon after the bracket"},
      {"/nonexistent-directory-of-tamsil/recording.tamsil", "the directory does not exist"},
  };
  for (const RefusedUri& c : cases) {
    SCOPED_TRACE(c.why);
    // A new capture for each URI, so the count of one below belongs to this URI alone.
    LogCapture log(LogLevel_Error);
    writer_ = garbage_handle();
    EXPECT_EQ(world_writer_from_uri(&writer_, c.uri), Error_Error);
    EXPECT_EQ(writer_, nullptr);
    const std::vector<std::string> errors = log.messages_at(LogLevel_Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 tests for a prefix. The text after it differs from case to case and is
    // left open.
    EXPECT_EQ(errors[0].rfind("Error in (world_writer_from_uri): ", 0), 0u) << errors[0];
  }
}

TEST_F(WriterExports, APathWriterLogsItsUriAndWritesTheHeaderIntoTheFile) {
  const std::string path = (dir_ / "recording.tamsil").string();
  LogCapture log(LogLevel_Info);
  ASSERT_EQ(world_writer_from_uri(&writer_, path.c_str()), Error_Ok);
  EXPECT_EQ(log.messages_at(LogLevel_Info),
            (std::vector<std::string>{"Writing to path " + path, "Writing to path as file"}));
  // The header may still wait in the writer's buffer, so the file size means something only after
  // a flush.
  ASSERT_EQ(world_writer_flush(writer_), Error_Ok);
  // The same 16 bytes that a callback writer hands over in its four header calls.
  EXPECT_EQ(fs::file_size(path), 16u);
  ASSERT_EQ(world_writer_destroy(&writer_), Error_Ok);
  // 16 + 5 = 21: the end record is a kind byte and a 4-byte length with no body.
  EXPECT_EQ(fs::file_size(path), 21u);  // the end record follows
}

TEST_F(WriterExports, RelativeAndBackslashUrisArePaths) {
  // The working directory belongs to the whole process. It is put back at the end, before TearDown
  // removes the directory that it points to meanwhile.
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
#ifdef _WIN32
  // On Windows "C:\data\recording.tamsil" is a path into C:\data, so a relative
  // one with a backslash stands for it.
  fs::create_directory(dir_ / "data");
  const char* const with_backslash = "data\\recording.tamsil";
#else
  // Outside Windows a backslash is a character of a file name.
  const char* const with_backslash = "C:\\data\\recording.tamsil";
#endif
  for (const char* uri : {"recording.tamsil", with_backslash}) {
    SCOPED_TRACE(uri);
    WorldWriter* w = nullptr;
    // EXPECT rather than ASSERT, since a fatal check would return before the working directory is
    // restored.
    EXPECT_EQ(world_writer_from_uri(&w, uri), Error_Ok);
    EXPECT_EQ(world_writer_destroy(&w), Error_Ok);
    // No flush is needed: destroy writes out the buffered header and the end record, 16 + 5 bytes.
    EXPECT_EQ(fs::file_size(dir_ / uri), 21u);
  }
  fs::current_path(before);
}

// Port 0 lets the system choose: the third line names the port it chose,
// and a reader connects to it.
TEST_F(WriterExports, SocketWritersLogThePathLineThenTheParsedAddressThenThePortChosen) {
  for (const std::string host : {"127.0.0.1", "[::1]"}) {
    SCOPED_TRACE(host);
    // The skip leaves the whole test, not just this pass. The IPv4 host comes first in the list,
    // so its checks have already run by then.
    if (host == "[::1]" && !tamsil_test::ipv6_loopback_available()) {
      GTEST_SKIP() << "no IPv6 loopback here";
    }
    LogCapture log(LogLevel_Info);
    ASSERT_EQ(world_writer_from_uri(&writer_, (host + ":0").c_str()), Error_Ok);
    const std::vector<std::string> lines = log.messages_at(LogLevel_Info);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Writing to path " + host + ":0");
    EXPECT_EQ(lines[1], "Writing to socket address " + host + ":0");
    const std::string listening = "Listening on " + host + ":";
    const std::string chosen = ", the port the system chose for port 0";
    ASSERT_EQ(lines[2].rfind(listening, 0), 0u) << lines[2];
    // Makes sure at least one character lies between the two fixed parts. Without it the unsigned
    // subtraction for the port's length could wrap around.
    ASSERT_GT(lines[2].size(), listening.size() + chosen.size()) << lines[2];
    ASSERT_EQ(lines[2].substr(lines[2].size() - chosen.size()), chosen) << lines[2];
    const std::string port =
        lines[2].substr(listening.size(), lines[2].size() - listening.size() - chosen.size());
    EXPECT_NE(std::stoul(port), 0u) << lines[2];

    WorldConnector* connector = nullptr;
    ASSERT_EQ(world_connector_from_network(&connector, (host + ":" + port).c_str(), nullptr),
              Error_Ok);
    ConnectionReadyState state = ConnectionReadyState_NotReady;
    // Writer and connector are both driven from this one thread, so each pass has to serve the
    // writer's side before asking the connector how far it got. With a sleep of 1 ms a pass, 5000
    // passes give the handshake at least 5 seconds before the check below fails.
    for (int i = 0; i < 5000 && state != ConnectionReadyState_HeadersReady; ++i) {
      EXPECT_EQ(world_writer_handle_io(writer_), Error_Ok);
      EXPECT_EQ(world_connector_connection_state(connector, &state), Error_Ok);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(state, ConnectionReadyState_HeadersReady) << "the port logged is the one listened on";
    EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
    // Destroying here nulls writer_ before the next host's constructor overwrites it; otherwise
    // the first writer would be leaked.
    EXPECT_EQ(world_writer_destroy(&writer_), Error_Ok);
  }
}

TEST_F(WriterExports, ACallbackWriterHandsOverTheHeaderBeforeItReturns) {
  LogCapture log(LogLevel_Info);
  ASSERT_NE(callback_writer(), nullptr);
  // There is no flush before this check: the header has to arrive while the constructor is still
  // running.
  EXPECT_EQ(CallbackBytes::calls, 4u);
  ASSERT_EQ(CallbackBytes::bytes.size(), 16u);
  EXPECT_EQ(std::memcmp(CallbackBytes::bytes.data(), "VRLN", 4), 0);
  // Offset 8 is where the third of the 4-byte header calls begins.
  EXPECT_EQ(std::memcmp(CallbackBytes::bytes.data() + 8, "TMSL", 4), 0);
  EXPECT_EQ(log.messages_at(LogLevel_Info), (std::vector<std::string>{"Writing to callback"}));
}

TEST_F(WriterExports, NullArgumentsOfTheConstructors) {
  // A null address for the handle has its own code, as there is nowhere to store a result. A null
  // callback or URI, below, is an ordinary Error_Error that also nulls the handle.
  EXPECT_EQ(world_writer_from_uri(nullptr, "x.tamsil"), Error_NullPointerPassed);
  EXPECT_EQ(world_writer_from_callback(nullptr, CallbackBytes::on_data), Error_NullPointerPassed);

  // Starts after the two calls above, so the final count of 3 covers only the failures that had a
  // handle to null.
  LogCapture log(LogLevel_Error);
  writer_ = garbage_handle();
  EXPECT_EQ(world_writer_from_callback(&writer_, nullptr), Error_Error);
  EXPECT_EQ(writer_, nullptr);
  writer_ = garbage_handle();
  EXPECT_EQ(world_writer_from_uri(&writer_, nullptr), Error_Error);
  EXPECT_EQ(writer_, nullptr);
  writer_ = garbage_handle();
  // The byte 0xFF does not occur in valid UTF-8. The hex escape ends at the dot, which is not a
  // hex digit.
  EXPECT_EQ(world_writer_from_uri(&writer_, "rec\xff.tamsil"), Error_Error);  // not UTF-8
  EXPECT_EQ(writer_, nullptr);
  EXPECT_EQ(log.messages_at(LogLevel_Error).size(), 3u);
}

// ---------------------------------------------------------------------------
// The frames

TEST_F(WriterExports, DestroyTwiceGivesOkThenNullPointerPassedWithoutALogLine) {
  ASSERT_NE(callback_writer(), nullptr);
  // Begins after the constructor, whose own info line would otherwise be caught, and listens at
  // trace level so that a line of any lower severity would show too.
  LogCapture log(LogLevel_Trace);
  EXPECT_EQ(world_writer_destroy(&writer_), Error_Ok);
  EXPECT_EQ(writer_, nullptr);
  // The first destroy nulled writer_, so this call gets a valid address that holds a null handle.
  // The next call passes a null address. Both give the same code.
  EXPECT_EQ(world_writer_destroy(&writer_), Error_NullPointerPassed);
  EXPECT_EQ(world_writer_destroy(nullptr), Error_NullPointerPassed);
  EXPECT_TRUE(log.drain().empty());
}

TEST_F(WriterExports, NullHandlesAndNullRecordPointersChangeNothing) {
  const UserAtTime at{1, 10};
  const uint32_t frame = 1;
  const CombinedGaze gaze{};
  const ImageDescriptor image{};
  const VideoFrameDescriptor video{};
  Descriptor request{"custom", "value", 0, 1, 4, WellKnownType_F32};
  TrackHandle handle{};
  // First half: the handle is null and the records are valid, so the code can only come from the
  // handle check.
  EXPECT_EQ(world_writer_frame_number(nullptr, at, &frame), Error_NullPointerPassed);
  EXPECT_EQ(world_writer_gaze_combined(nullptr, at, &gaze), Error_NullPointerPassed);
  EXPECT_EQ(world_writer_object_poses(nullptr, at, SliceObjectPose{nullptr, 0}),
            Error_NullPointerPassed);
  EXPECT_EQ(world_writer_handle_io(nullptr), Error_NullPointerPassed);
  EXPECT_EQ(world_writer_flush(nullptr), Error_NullPointerPassed);
  EXPECT_EQ(world_writer_generic_descriptor(nullptr, request, &handle), Error_NullPointerPassed);

  ASSERT_NE(callback_writer(), nullptr);
  // The header has already been delivered, so from here on any further call would mean that one of
  // the refused exports left something behind.
  const size_t header_calls = CallbackBytes::calls;
  EXPECT_EQ(world_writer_frame_number(writer_, at, nullptr), Error_NullPointerPassed);
  EXPECT_EQ(world_writer_gaze_combined(writer_, at, nullptr), Error_NullPointerPassed);
  EXPECT_EQ(world_writer_image(writer_, at, nullptr, Sliceu8{nullptr, 0}), Error_NullPointerPassed);
  EXPECT_EQ(world_writer_video_frame(writer_, 1, nullptr, Sliceu8{nullptr, 0}),
            Error_NullPointerPassed);
  // With nowhere to put the handle the track must not be registered either, or its description
  // would reach the callback by the flush below.
  EXPECT_EQ(world_writer_generic_descriptor(writer_, request, nullptr), Error_NullPointerPassed);
  // Forces out anything still buffered, so that the unchanged call count really proves that
  // nothing was stored.
  EXPECT_EQ(world_writer_flush(writer_), Error_Ok);
  EXPECT_EQ(CallbackBytes::calls, header_calls);  // nothing was registered or stored
  (void)image;
  (void)video;
}

TEST_F(WriterExports, AFaultInsideAnExportIsPanicWithTheFixedLine) {
  ASSERT_NE(callback_writer(), nullptr);
  const uint32_t frame = 7;
  // Gives the flush something to send. With nothing stored it would not call the callback, as the
  // previous test shows, and the throw would not happen.
  ASSERT_EQ(world_writer_frame_number(writer_, UserAtTime{1, 1}, &frame), Error_Ok);
  LogCapture log(LogLevel_Error);
  CallbackBytes::throw_next = true;  // the caller's callback runs out of memory
  // The C++ exception must stop at the export's boundary and come back as a code, because a C
  // caller has no way to catch it.
  EXPECT_EQ(world_writer_flush(writer_), Error_Panic);
  // A null label is an ordinary error, reported with the "Error in" prefix instead of "Panic in",
  // and it is refused the same way although the flush before it failed.
  EXPECT_EQ(world_writer_entity_label(writer_, UserAtTime{1, 2}, EntityLabelID{1, 0}, nullptr),
            Error_Error);
  const std::vector<LogLine> lines = log.drain();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, LogLevel_Error);
  EXPECT_EQ(lines[0].message, "Panic in (world_writer_flush): Any { .. }");
  EXPECT_EQ(lines[1].level, LogLevel_Error);
  EXPECT_EQ(lines[1].message,
            "Error in (world_writer_entity_label): Could not convert ASCII string");
  // Both lines come from the frames' one log site.
  EXPECT_EQ(lines[0].file, lines[1].file);
  EXPECT_EQ(lines[0].line, lines[1].line);
  EXPECT_NE(lines[0].file.find("capi"), std::string::npos) << lines[0].file;

  // Only the null-handle code is ruled out here; the test with ThrowingCallback pins down what
  // destroy returns after a throw. Whatever the code, the handle ends up null.
  EXPECT_NE(world_writer_destroy(&writer_), Error_NullPointerPassed);
  EXPECT_EQ(writer_, nullptr);
}

// A callback that throws at its call `throw_at` (counting from 0) and keeps
// the bytes of the calls before it.
struct ThrowingCallback {
  static inline std::vector<uint8_t> bytes;
  static inline size_t calls = 0;
  // SIZE_MAX stands for no throw at all, as the counter does not get that far.
  static inline size_t throw_at = SIZE_MAX;
  static void on_data(Sliceu8 data) {
    // The counter moves on even when the call throws, so a throw at call n leaves it at n + 1. Any
    // later call would not throw but would be counted, which is how the test notices it.
    if (calls++ == throw_at) throw std::runtime_error("the caller's storage failed");
    bytes.insert(bytes.end(), data.data, data.data + data.len);
  }
};

TEST_F(WriterExports, ACallbackThatThrowsAtAnyCallBreaksTheStreamForGood) {
  LogCapture quiet(LogLevel_Off);
  // A small session; the codes of its calls and what reached the callback.
  auto session = [](size_t throw_at) {
    // The session runs once per throwing position, so all three statics must start afresh each
    // time.
    ThrowingCallback::bytes.clear();
    ThrowingCallback::calls = 0;
    ThrowingCallback::throw_at = throw_at;
    std::vector<Error> codes;
    WorldWriter* w = nullptr;
    // If the callback throws in here, w stays null and the exports below get a null handle, which
    // they have to turn away with a code.
    codes.push_back(world_writer_from_callback(&w, ThrowingCallback::on_data));
    const uint32_t frame = 7;
    codes.push_back(world_writer_frame_number(w, UserAtTime{1, 1}, &frame));
    codes.push_back(world_writer_entity_label(w, UserAtTime{1, 2}, EntityLabelID{4, 0}, "cup"));
    codes.push_back(world_writer_flush(w));
    codes.push_back(world_writer_frame_number(w, UserAtTime{1, 3}, &frame));
    codes.push_back(world_writer_destroy(&w));
    return codes;
  };
  // The undisturbed run is the reference: its bytes are what the broken runs must be a prefix of,
  // and its call count sets how many positions to try.
  const std::vector<Error> fine = session(SIZE_MAX);
  ASSERT_EQ(fine, std::vector<Error>(fine.size(), Error_Ok));
  // A copy, since the next session clears the static vector.
  const std::vector<uint8_t> whole = ThrowingCallback::bytes;
  const size_t all_calls = ThrowingCallback::calls;
  // Covers every call of the reference run, from the first header call to those that destroy
  // makes, without a fixed number that would age with the format.
  for (size_t n = 0; n < all_calls; ++n) {
    SCOPED_TRACE(::testing::Message() << "the callback throws at call " << n);
    const std::vector<Error> codes = session(n);
    EXPECT_EQ(ThrowingCallback::calls, n + 1) << "no call after the one that threw";
    // Fatal, because std::equal below reads as many bytes from whole as the callback kept and must
    // not run past its end.
    ASSERT_LE(ThrowingCallback::bytes.size(), whole.size());
    EXPECT_TRUE(
        std::equal(ThrowingCallback::bytes.begin(), ThrowingCallback::bytes.end(), whole.begin()));
    // The call that threw is a fault; none after it reports success for a
    // write, and the writer's end is not reported as a success either.
    const auto threw = std::find(codes.begin(), codes.end(), Error_Panic);
    ASSERT_NE(threw, codes.end());
    if (threw == codes.begin()) {
      EXPECT_EQ(codes.back(), Error_NullPointerPassed) << "no writer was made";
    } else if (threw != codes.end() - 1) {
      EXPECT_EQ(codes.back(), Error_Error) << "destroy after the throw";
    }
  }
}

TEST_F(WriterExports, WithLoggingOffFailuresOnlyReturnTheirCodes) {
  LogCapture off(LogLevel_Off);
  writer_ = garbage_handle();
  EXPECT_EQ(world_writer_from_uri(&writer_, "localhost:1"), Error_Error);
  EXPECT_EQ(writer_, nullptr);
  // Opened after the failure and at trace level, so a line kept back from the silent phase would
  // appear here.
  LogCapture on(LogLevel_Trace);  // re-initialising keeps nothing older
  EXPECT_TRUE(on.drain().empty());
}

TEST_F(WriterExports, DestroyReportsAFinalWriteThatFailed) {
  // On Linux this device can be opened, but each write to it fails for lack of space.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ASSERT_EQ(world_writer_from_uri(&writer_, "/dev/full"),
            Error_Ok);  // the header waits in the buffer
  const uint32_t frame = 1;
  ASSERT_EQ(world_writer_frame_number(writer_, UserAtTime{1, 1}, &frame), Error_Ok);
  LogCapture log(LogLevel_Error);
  // Header and frame leave the buffer only now, so this is the first and last chance for the
  // caller to learn that the recording was lost.
  EXPECT_EQ(world_writer_destroy(&writer_), Error_Error);
  // The handle is gone in spite of the error, so destroy cannot be retried, as the last check
  // confirms.
  EXPECT_EQ(writer_, nullptr);
  const std::vector<std::string> errors = log.messages_at(LogLevel_Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Error in (world_writer_destroy): ", 0), 0u) << errors[0];
  EXPECT_EQ(world_writer_destroy(&writer_), Error_NullPointerPassed);
}

// ---------------------------------------------------------------------------
// Storing

// The bytes that the session `store` leaves in a callback writer's stream
// once it is flushed.
template <class Store>
std::vector<uint8_t> flushed_stream(Store&& store) {
  CallbackBytes::reset();
  WorldWriter* w = nullptr;
  EXPECT_EQ(world_writer_from_callback(&w, CallbackBytes::on_data), Error_Ok);
  store(w);
  EXPECT_EQ(world_writer_flush(w), Error_Ok);
  // Copied before destroy, so the end record is not part of the result.
  std::vector<uint8_t> bytes = CallbackBytes::bytes;
  EXPECT_EQ(world_writer_destroy(&w), Error_Ok);
  return bytes;
}

TEST_F(WriterExports, ASliceWithNullDataIsEmptyWhateverItsLength) {
  // The baseline: the stream of a writer that nothing was stored in.
  const std::vector<uint8_t> nothing = flushed_stream([](WorldWriter*) {});
  const std::vector<uint8_t> null_slices = flushed_stream([](WorldWriter* w) {
    const UserAtTime at{1, 10};
    // Reading even one of the 5 claimed elements would go through a null pointer. Equality with
    // the baseline further shows that no track was registered for the empty slice.
    EXPECT_EQ(world_writer_object_poses(w, at, SliceObjectPose{nullptr, 5}), Error_Ok);
    EXPECT_EQ(world_writer_collider_geometries(w, at, SliceColliderShape{nullptr, 5}), Error_Ok);
    EXPECT_EQ(world_writer_controller_poses(w, at, SliceControllerPose{nullptr, 5}), Error_Ok);
  });
  EXPECT_EQ(null_slices, nothing);
  // The counter-check: a real element does make the stream longer, so the equality above is not
  // met by exports that store nothing at all.
  const std::vector<uint8_t> one_pose = flushed_stream([](WorldWriter* w) {
    ObjectPose pose{};
    pose.object_id = 3;
    EXPECT_EQ(world_writer_object_poses(w, UserAtTime{1, 10}, SliceObjectPose{&pose, 1}), Error_Ok);
  });
  EXPECT_GT(one_pose.size(), nothing.size());
}

TEST_F(WriterExports, TheEntityLabelIsStoredWithItsNul) {
  ASSERT_NE(callback_writer(), nullptr);
  const size_t before = CallbackBytes::bytes.size();
  ASSERT_EQ(world_writer_entity_label(writer_, UserAtTime{1, 5}, EntityLabelID{42, 1000}, "abc"),
            Error_Ok);
  // Written at once: the track's description, then the raw payload record
  // whose body ends in the label's 4 bytes.
  const std::vector<uint8_t>& bytes = CallbackBytes::bytes;
  // 5 bytes of kind and length, 26 of payload header and 4 of label make 35. More than that must
  // have arrived, because the track's description comes first.
  ASSERT_GT(bytes.size(), before + 5 + 26 + 4);
  // Comparing 4 bytes takes in the literal's NUL as well.
  EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 4, "abc", 4), 0);
  EXPECT_EQ(bytes[bytes.size() - 35], 3);  // the payload record's kind byte
  uint32_t length = 0;
  // The length follows the kind byte, so it begins 34 bytes from the end. It is copied out because
  // that position need not be aligned for a uint32_t.
  std::memcpy(&length, bytes.data() + bytes.size() - 34, 4);
  EXPECT_EQ(length, 26u + 4u);
}

TEST_F(WriterExports, GenericTracks) {
  ASSERT_NE(callback_writer(), nullptr);
  LogCapture log(LogLevel_Error);
  // Recognisable values, so that a refused call which wrote to the handle anyway would show in the
  // memcmp.
  const TrackHandle untouched{0xBEEF, 0, 0, 0xDEAD};
  struct Refused {
    Descriptor request;
    const char* message;
  };
  // Each request differs from the valid one further down in a single field: no class, no property,
  // an element size of 0, a property name of 36 characters.
  const Refused refused[] = {
      {{nullptr, "value", 0, 1, 4, WellKnownType_F32}, "Class not set"},
      {{"custom", nullptr, 0, 1, 4, WellKnownType_F32}, "Prop not set"},
      {{"custom", "value", 0, 1, 0, WellKnownType_F32}, "Mismatching parameters."},
      {{"custom", "a_property_name_longer_than_32_bytes", 0, 1, 4, WellKnownType_F32},
       "Mismatching parameters."},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.message);
    TrackHandle handle = untouched;
    EXPECT_EQ(world_writer_generic_descriptor(writer_, r.request, &handle), Error_Error);
    EXPECT_EQ(std::memcmp(&handle, &untouched, sizeof handle), 0);
    // The capture spans the loop, so finding exactly one line on each pass relies on messages_at
    // taking out the lines it returns.
    const std::vector<std::string> errors = log.messages_at(LogLevel_Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string("Error in (world_writer_generic_descriptor): ") + r.message);
  }

  TrackHandle first{}, second{};
  const Descriptor request{"custom", "value", 0, 1, 4, WellKnownType_F32};
  ASSERT_EQ(world_writer_generic_descriptor(writer_, request, &first), Error_Ok);
  ASSERT_EQ(world_writer_generic_descriptor(writer_, request, &second), Error_Ok);
  EXPECT_EQ(first.size_of, 4);
  EXPECT_NE(first.id, second.id);  // every call registers a new track

  const int64_t times[3] = {1, 2, 3};
  const float values[3] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(world_writer_generic_data(writer_, first, Slicei64{times, 3}, values), Error_Ok);
  // With no elements the values pointer is not needed and may be null. In the next call null times
  // count as empty in spite of the length 3.
  EXPECT_EQ(world_writer_generic_data(writer_, first, Slicei64{times, 0}, nullptr), Error_Ok);
  EXPECT_EQ(world_writer_generic_data(writer_, first, Slicei64{nullptr, 3}, nullptr), Error_Ok);
  EXPECT_TRUE(log.drain().empty());

  // Three times without values is refused, unlike the empty calls above.
  EXPECT_EQ(world_writer_generic_data(writer_, first, Slicei64{times, 3}, nullptr), Error_Error);
  // A length whose byte count overflows is refused before anything is read.
  TrackHandle wide = first;
  wide.size_of = 0xFFFF;
  // 65535 times 2^63 - 1 does not fit in 64 bits. A wrapped product could pass for a small size,
  // while times and values really hold three elements.
  EXPECT_EQ(world_writer_generic_data(writer_, wide, Slicei64{times, UINT64_MAX / 2}, values),
            Error_Error);
  TrackHandle unknown = first;
  unknown.id = 999;
  EXPECT_EQ(world_writer_generic_data(writer_, unknown, Slicei64{times, 3}, values), Error_Error);
  // The three refusals: null values, the overflowing length and the id that no track has. The
  // drain above had left the capture empty.
  EXPECT_EQ(log.messages_at(LogLevel_Error).size(), 3u);
}

TEST_F(WriterExports, EmptyGenericDataStoresNothing) {
  const Descriptor request{"custom", "value", 0, 1, 4, WellKnownType_F32};
  // Both variants register the same track, so the empty data call is the only thing that can make
  // the streams differ.
  auto session = [&](bool with_empty_data) {
    return flushed_stream([&](WorldWriter* w) {
      TrackHandle handle{};
      EXPECT_EQ(world_writer_generic_descriptor(w, request, &handle), Error_Ok);
      if (with_empty_data) {
        EXPECT_EQ(world_writer_generic_data(w, handle, Slicei64{nullptr, 0}, nullptr), Error_Ok);
      }
    });
  };
  EXPECT_EQ(session(true), session(false));
}

TEST_F(WriterExports, VideoFrameRulesReachTheCaller) {
  ASSERT_NE(callback_writer(), nullptr);
  LogCapture log(LogLevel_Error);
  VideoFrameDescriptor frame{};
  frame.track = VideoTrack_RenderedGame;
  frame.format = VideoFormat_CommonVideoH264v1;
  frame.common_meta.frame_type = FrameType_KeyFrame;
  const uint8_t packet[3] = {1, 2, 3};
  EXPECT_EQ(world_writer_video_frame(writer_, 1, &frame, Sliceu8{packet, 3}), Error_Error);
  EXPECT_EQ(log.messages_at(LogLevel_Error),
            (std::vector<std::string>{"Error in (world_writer_video_frame): The first frame "
                                      "recorded must be FrameType::Init."}));
  // The refused key frame has not harmed the writer: the same track still accepts its Init.
  frame.common_meta.frame_type = FrameType_Init;
  EXPECT_EQ(world_writer_video_frame(writer_, 1, &frame, Sliceu8{packet, 3}), Error_Ok);
}

// A value outside its enumeration is refused with "Mismatching parameters."
// whichever enumeration it is, and stores nothing: the stream stays what it
// was without the call.
TEST_F(WriterExports, EnumValuesOutOfRangeAreRefusedAlike) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // The valid frame from which the video cases start; each case spoils a copy of it.
  VideoFrameDescriptor init{};
  init.track = VideoTrack_RenderedGame;
  init.format = VideoFormat_CommonVideoH264v1;
  init.common_meta.frame_type = FrameType_Init;
  const auto video = [&](void (*change)(VideoFrameDescriptor&)) {
    // change is captured by value because it is a parameter that is gone once video returns. init
    // and bytes live until the test ends, so references to them are fine.
    return [&init, &bytes, change](WorldWriter* w) {
      VideoFrameDescriptor frame = init;
      change(frame);
      return world_writer_video_frame(w, 1, &frame, Sliceu8{bytes, 4});
    };
  };
  struct Case {
    const char* what;
    const char* export_name;
    // The result is handed back, not checked inside, so that the one loop below can expect the
    // same code of all cases.
    std::function<Error(WorldWriter*)> store;
  };
  const Case cases[] = {
      {"ImageFormat 99", "world_writer_image",
       [&](WorldWriter* w) {
         const ImageDescriptor image{0, static_cast<ImageFormat>(99), {2, 2}, 4};
         return world_writer_image(w, UserAtTime{1, 10}, &image, Sliceu8{bytes, 4});
       }},
      {"FrameType 99", "world_writer_video_frame", video([](VideoFrameDescriptor& f) {
         f.common_meta.frame_type = static_cast<FrameType>(99);
       })},
      {"VideoFormat 99 on the Init", "world_writer_video_frame",
       video([](VideoFrameDescriptor& f) { f.format = static_cast<VideoFormat>(99); })},
      {"VideoFormat 99 on a later frame", "world_writer_video_frame",
       video([](VideoFrameDescriptor& f) {
         f.common_meta.frame_type = FrameType_KeyFrame;
         f.format = static_cast<VideoFormat>(99);
       })},
      {"WellKnownType 7", "world_writer_generic_descriptor",
       [](WorldWriter* w) {
         TrackHandle handle{};
         return world_writer_generic_descriptor(
             w, Descriptor{"custom", "value", 0, 1, 4, static_cast<WellKnownType>(7)}, &handle);
       }},
      {"ShapeType 99", "world_writer_collider_geometries",
       [](WorldWriter* w) {
         ColliderShape shape{};
         // A valid collider type leaves the shape type as the value under test; the next case
         // spoils the collider type instead.
         shape.collider_type = ColliderType_Physical;
         shape.shape.shape_type = static_cast<ShapeType>(99);
         return world_writer_collider_geometries(w, UserAtTime{1, 10},
                                                 SliceColliderShape{&shape, 1});
       }},
      {"ColliderType 99", "world_writer_collider_geometries",
       [](WorldWriter* w) {
         ColliderShape shape{};
         shape.collider_type = static_cast<ColliderType>(99);
         return world_writer_collider_geometries(w, UserAtTime{1, 10},
                                                 SliceColliderShape{&shape, 1});
       }},
      {"XRInputDevice 99", "world_writer_controller_poses",
       [](WorldWriter* w) {
         ControllerPose pose{};
         pose.device = static_cast<XRInputDevice>(99);
         return world_writer_controller_poses(w, UserAtTime{1, 10}, SliceControllerPose{&pose, 1});
       }},
  };
  // The later frame follows an accepted Init.
  const auto with_init = [&](WorldWriter* w) {
    EXPECT_EQ(world_writer_video_frame(w, 1, &init, Sliceu8{bytes, 4}), Error_Ok);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Selected by the case's text, so the string here and the one in the table must change
    // together.
    const bool after_init = std::string(c.what) == "VideoFormat 99 on a later frame";
    // The reference session has the same Init as the session under test; without it the Init's own
    // records would count as a difference.
    const std::vector<uint8_t> without = flushed_stream([&](WorldWriter* w) {
      if (after_init) with_init(w);
    });
    // Opened after the reference session, so that only the session with the refused call can add
    // error lines.
    LogCapture log(LogLevel_Error);
    const std::vector<uint8_t> with = flushed_stream([&](WorldWriter* w) {
      if (after_init) with_init(w);
      EXPECT_EQ(c.store(w), Error_Error);
    });
    const std::vector<std::string> errors = log.messages_at(LogLevel_Error);
    EXPECT_EQ(errors, (std::vector<std::string>{std::string("Error in (") + c.export_name +
                                                "): Mismatching parameters."}));
    // Also catches a refusal that comes too late, after a track was already described in the
    // stream.
    EXPECT_EQ(with, without);
  }
}

}  // namespace
