/*
 * Records a session into memory and opens replays over the resulting bytes, so that tests need no
 * file. The bytes from record_session feed replay_of, which merged_replay_of calls once per
 * session.
 */
#include "core/support/session.hpp"

#include <gtest/gtest.h>

#include "core/support/sink_log.hpp"
#include "stream/replay/multi_replay.hpp"
#include "stream/replay/single_replay.hpp"
#include "stream/support/recording.hpp"

namespace tamsil::testing {

std::vector<uint8_t> record_session(const std::function<void(WorldRecorder&)>& body) {
  // Declared before the recorder and so destroyed after it: the sink inside the recorder refers to
  // this log.
  SinkLog log;
  Result<std::unique_ptr<WorldRecorder>> recorder =
      WorldRecorder::create(logged_sink(log), storage_profile());
  EXPECT_TRUE(recorder.ok());
  if (!recorder.ok()) return {};
  body(**recorder);
  // The bytes are taken only after close() has returned, so they include whatever closing writes.
  EXPECT_TRUE((*recorder)->close().ok());
  return log.bytes;
}

std::unique_ptr<Replay> replay_of(const std::vector<uint8_t>& bytes) {
  Result<std::unique_ptr<SingleReplay>> replay =
      SingleReplay::from_source(std::make_unique<TestSource>(bytes));
  EXPECT_TRUE(replay.ok());
  if (!replay.ok()) return nullptr;
  return std::move(replay).value();
}

std::unique_ptr<Replay> merged_replay_of(const std::vector<std::vector<uint8_t>>& sessions) {
  std::vector<std::unique_ptr<Replay>> sources;
  for (const std::vector<uint8_t>& bytes : sessions) sources.push_back(replay_of(bytes));
  return std::make_unique<MultiReplay>(std::move(sources));
}

}  // namespace tamsil::testing
