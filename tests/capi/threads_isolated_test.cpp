// Handles used on several threads at once, as the header allows: four
// threads, each with its own file writer, socket writer on the loopback,
// network reader, file reader and view, while one more thread drains the log
// and another initialises it again and again. Everything each thread reads
// must be what it stored, and the run must be clean under ThreadSanitizer
// (the CI runs this program in a ThreadSanitizer build). Its own program:
// init_logging acts on the whole process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capi/support/socket_writer.hpp"
#include "support/os_support.hpp"
#include "tamsil.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWorkers = 4;
constexpr uint32_t kFrames = 200;
constexpr auto kPatience = std::chrono::seconds(20);

std::atomic<uint64_t> g_drained{0};

void count_line(LogMessage) { g_drained.fetch_add(1, std::memory_order_relaxed); }

// Stores frame numbers 0 to kFrames - 1 at times 0 to kFrames - 1, each with
// a label that names the worker, flushing now and then.
bool store(WorldWriter* writer, int worker) {
  const std::string label = "worker " + std::to_string(worker);
  for (uint32_t frame = 0; frame < kFrames; ++frame) {
    const UserAtTime at{1, int64_t{frame}};
    if (world_writer_frame_number(writer, at, &frame) != Error_Ok) return false;
    if (world_writer_entity_label(writer, at, EntityLabelID{7, 0}, label.c_str()) != Error_Ok) {
      return false;
    }
    if (frame % 50 == 0 && world_writer_flush(writer) != Error_Ok) return false;
  }
  return world_writer_flush(writer) == Error_Ok;
}

// What a reader holding a whole session answers, through a view as well.
bool holds_session(WorldReader* reader, int worker) {
  const TimesValuesu32 latest =
      world_reader_latest_frame_numbers_for(reader, UserInTimeRange{1, 0, INT64_MAX});
  if (latest.values.len != 1 || latest.values.data[0] != kFrames - 1) return false;
  WorldView* view = nullptr;
  if (world_view_for_user(&view, 1) != Error_Ok) return false;
  bool ok = world_view_scrub_to(view, reader, kFrames / 2) == Error_Ok;
  const SliceEntityLabel labels = world_view_entity_labels(view);
  ok = ok && labels.len == 1 &&
       std::string(labels.data[0].label) == "worker " + std::to_string(worker);
  const Optionu32 frame = world_view_frame_number(view);
  ok = ok && frame.is_some == 1 && frame.t == kFrames / 2;
  world_view_destroy(&view);
  return ok;
}

WorldReader* reader_of(WorldConnector* connector) {
  WorldReader* reader = nullptr;
  if (world_reader_from_connector(&reader, connector) != Error_Ok) reader = nullptr;
  world_connector_destroy(&connector);
  return reader;
}

bool file_session(const fs::path& path, int worker) {
  WorldWriter* writer = nullptr;
  if (world_writer_from_uri(&writer, path.string().c_str()) != Error_Ok) return false;
  const bool stored = store(writer, worker);
  if (world_writer_destroy(&writer) != Error_Ok || !stored) return false;
  WorldConnector* connector = nullptr;
  if (world_connector_from_file(&connector, path.string().c_str()) != Error_Ok) return false;
  WorldReader* reader = reader_of(connector);
  if (reader == nullptr) return false;
  const bool ok =
      world_reader_read_incremental(reader) == Error_Ok && holds_session(reader, worker);
  world_reader_destroy(&reader);
  return ok;
}

bool network_session(int worker) {
  std::string uri;
  WorldWriter* writer = tamsil_test::socket_writer(&uri);
  if (writer == nullptr) return false;
  WorldConnector* connector = nullptr;
  bool ok = world_connector_from_network(&connector, uri.c_str(), nullptr) == Error_Ok;
  WorldReader* reader = ok ? reader_of(connector) : nullptr;
  ok = reader != nullptr && store(writer, worker);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  bool complete = false;
  while (ok && !complete && std::chrono::steady_clock::now() < deadline) {
    ok = world_writer_handle_io(writer) == Error_Ok &&
         world_reader_read_incremental(reader) == Error_Ok;
    const TimesValuesu32 latest =
        world_reader_latest_frame_numbers_for(reader, UserInTimeRange{1, 0, INT64_MAX});
    complete = latest.values.len == 1 && latest.values.data[0] == kFrames - 1;
    if (!complete) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ok = ok && complete && holds_session(reader, worker);
  if (reader != nullptr) world_reader_destroy(&reader);
  world_writer_destroy(&writer);
  return ok;
}

TEST(Threads, WritersReadersAndViewsOnFourThreadsWhileTheLogIsDrainedAndReinitialised) {
  const fs::path dir =
      fs::temp_directory_path() / ("tamsil_threads_" + std::to_string(tamsil_test::process_id()));
  fs::create_directories(dir);
  init_logging(LoggerConfiguration{LogLevel_Info, 0});

  std::atomic<bool> done{false};
  std::atomic<int> reinitialised{0};
  std::thread drainer([&] {
    while (!done.load()) {
      process_log_messages(&count_line);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    process_log_messages(&count_line);
  });
  // Initialising the log again drops what is queued, so the re-initialiser
  // stops once every worker has run its sessions; each worker then records
  // once more, and those lines must reach the drainer.
  std::atomic<int> finished{0};
  std::atomic<bool> reinitialiser_stopped{false};
  std::thread reinitialiser([&] {
    while (finished.load() < kWorkers) {
      init_logging(LoggerConfiguration{LogLevel_Info, 0});
      reinitialised.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    reinitialiser_stopped.store(true);
  });
  std::vector<std::thread> workers;
  std::atomic<int> passed{0};
  for (int worker = 0; worker < kWorkers; ++worker) {
    workers.emplace_back([&, worker] {
      const std::string name = "worker" + std::to_string(worker);
      bool ok = file_session(dir / (name + ".tamsil"), worker) && network_session(worker);
      finished.fetch_add(1);
      while (!reinitialiser_stopped.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ok = ok && file_session(dir / (name + "-again.tamsil"), worker);
      if (ok) passed.fetch_add(1);
    });
  }
  for (std::thread& worker : workers) worker.join();
  reinitialiser.join();
  done.store(true);
  drainer.join();
  fs::remove_all(dir);

  EXPECT_EQ(passed.load(), kWorkers);
  EXPECT_GT(reinitialised.load(), 0);
  EXPECT_GT(g_drained.load(), 0u) << "the writers' Info lines reached the drainer";
}

}  // namespace
