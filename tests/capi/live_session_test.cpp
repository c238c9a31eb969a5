// A live session through the exports, as an XR application and its viewer
// run it in one process: a socket writer on 127.0.0.1 and a network reader,
// stepped in turn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "capi/support/log_capture.hpp"
#include "capi/support/socket_writer.hpp"
#include "tamsil.h"

namespace {

using tamsil_test::LogCapture;
using tamsil_test::socket_writer;

constexpr auto kPatience = std::chrono::seconds(10);

// Calls `step` until it returns true, for at most kPatience.
bool eventually(const std::function<bool()>& step) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (step()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

WorldReader* network_reader(const std::string& uri) {
  WorldConnector* connector = nullptr;
  EXPECT_EQ(world_connector_from_network(&connector, uri.c_str(), nullptr), Error_Ok);
  WorldReader* reader = nullptr;
  EXPECT_EQ(world_reader_from_connector(&reader, connector), Error_Ok);
  EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
  return reader;
}

// One step of the writer, when it is still there.
void handle_io(WorldWriter* writer) {
  if (writer != nullptr) {
    EXPECT_EQ(world_writer_handle_io(writer), Error_Ok);
  }
}

// The newest frame number the reader holds for user 1.
int64_t newest_frame(WorldReader* reader) {
  const TimesValuesu32 latest =
      world_reader_latest_frame_numbers_for(reader, UserInTimeRange{1, 0, INT64_MAX});
  if (latest.values.data == nullptr || latest.values.len != 1) return -1;
  EXPECT_EQ(latest.times.data[0], int64_t{latest.values.data[0]});
  return latest.values.data[0];
}

Error store_frame(WorldWriter* writer, uint32_t frame) {
  return world_writer_frame_number(writer, UserAtTime{1, int64_t{frame}}, &frame);
}

class LiveSession : public ::testing::Test {
 protected:
  void TearDown() override {
    if (reader_ != nullptr) world_reader_destroy(&reader_);
    if (writer_ != nullptr) world_writer_destroy(&writer_);
  }

  // A writer and a reader connected to it, the reader holding `frames` frames.
  void start(uint32_t frames) {
    writer_ = socket_writer(&uri_);
    ASSERT_NE(writer_, nullptr);
    reader_ = network_reader(uri_);
    ASSERT_NE(reader_, nullptr);
    for (uint32_t frame = 0; frame < frames; ++frame) {
      ASSERT_EQ(store_frame(writer_, frame), Error_Ok);
    }
    ASSERT_TRUE(eventually([&] {
      EXPECT_EQ(world_writer_handle_io(writer_), Error_Ok);
      EXPECT_EQ(world_reader_read_incremental(reader_), Error_Ok);
      return newest_frame(reader_) == int64_t{frames} - 1;
    }));
  }

  std::string uri_;
  WorldWriter* writer_ = nullptr;
  WorldReader* reader_ = nullptr;
};

// A recorder with nothing new to write (paused, loading, done) still accepts
// a viewer and sends it the stream, at every handle_io and every flush.
TEST_F(LiveSession, AnIdleWriterServesAViewerAtHandleIoAndAtFlush) {
  const std::pair<const char*, Error (*)(WorldWriter*)> steps[] = {
      {"world_writer_handle_io", world_writer_handle_io},
      {"world_writer_flush", world_writer_flush},
  };
  for (const auto& [name, step] : steps) {
    writer_ = socket_writer(&uri_);
    ASSERT_NE(writer_, nullptr);
    ASSERT_EQ(store_frame(writer_, 7), Error_Ok);
    ASSERT_EQ(world_writer_flush(writer_), Error_Ok) << "everything written, nobody connected";
    WorldConnector* connector = nullptr;
    ASSERT_EQ(world_connector_from_network(&connector, uri_.c_str(), nullptr), Error_Ok);
    ConnectionReadyState state = ConnectionReadyState_NotReady;
    EXPECT_TRUE(eventually([&] {
      EXPECT_EQ(step(writer_), Error_Ok);
      EXPECT_EQ(world_connector_connection_state(connector, &state), Error_Ok);
      return state == ConnectionReadyState_HeadersReady;
    })) << name;
    ASSERT_EQ(world_reader_from_connector(&reader_, connector), Error_Ok);
    EXPECT_TRUE(eventually([&] {
      EXPECT_EQ(step(writer_), Error_Ok);
      EXPECT_EQ(world_reader_read_incremental(reader_), Error_Ok);
      return newest_frame(reader_) == 7;
    })) << name;
    EXPECT_EQ(world_connector_destroy(&connector), Error_Ok);
    EXPECT_EQ(world_reader_destroy(&reader_), Error_Ok);
    EXPECT_EQ(world_writer_destroy(&writer_), Error_Ok);
  }
}

// A frame stored and a handle_io make the frame visible to the reader's next
// read_incremental: in the same frame, not one frame later. This holds only
// when every record goes out at once and whole (TCP_NODELAY, one send).
TEST_F(LiveSession, EveryFrameIsVisibleInTheFrameItWasStored) {
  start(1);
  for (uint32_t frame = 1; frame <= 300; ++frame) {
    ASSERT_EQ(store_frame(writer_, frame), Error_Ok);
    ASSERT_EQ(world_writer_handle_io(writer_), Error_Ok);
    ASSERT_EQ(world_reader_read_incremental(reader_), Error_Ok);
    ASSERT_EQ(newest_frame(reader_), int64_t{frame});
  }
}

// The end of the stream shows in the log, once: a line at Info when the
// writer closes the connection, whether it ends its recording or another
// viewer takes the stream over. Reading goes on with Ok and nothing new.
TEST_F(LiveSession, TheEndOfTheStreamIsLoggedOnce) {
  enum class End { WriterDestroyed, AnotherViewer };
  for (End end : {End::WriterDestroyed, End::AnotherViewer}) {
    LogCapture log(LogLevel_Info);
    start(10);
    WorldReader* other = nullptr;
    if (end == End::WriterDestroyed) {
      ASSERT_EQ(world_writer_destroy(&writer_), Error_Ok);
    } else {
      other = network_reader(uri_);
    }
    size_t ended = 0;
    auto count_end_lines = [&] {
      for (const std::string& line : log.messages_at(LogLevel_Info)) {
        if (line.find("The stream from " + uri_ + " has ended") == 0) ++ended;
      }
    };
    EXPECT_TRUE(eventually([&] {
      handle_io(writer_);
      EXPECT_EQ(world_reader_read_incremental(reader_), Error_Ok);
      count_end_lines();
      return ended > 0;
    }));
    for (int i = 0; i < 5; ++i) {
      handle_io(writer_);
      EXPECT_EQ(world_reader_read_incremental(reader_), Error_Ok);
    }
    count_end_lines();
    EXPECT_EQ(ended, 1u);
    EXPECT_EQ(newest_frame(reader_), 9);
    if (other != nullptr) {
      EXPECT_TRUE(eventually([&] {
        EXPECT_EQ(world_writer_handle_io(writer_), Error_Ok);
        EXPECT_EQ(world_reader_read_incremental(other), Error_Ok);
        return newest_frame(other) == 9;
      })) << "the viewer that took over reads the stream from its start";
      EXPECT_EQ(world_reader_destroy(&other), Error_Ok);
    }
    EXPECT_EQ(world_reader_destroy(&reader_), Error_Ok);
    if (writer_ != nullptr) {
      EXPECT_EQ(world_writer_destroy(&writer_), Error_Ok);
    }
  }
}

}  // namespace
