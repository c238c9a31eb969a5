// A network replay over a real loopback connection: StreamServer on one end,
// NetClient and SingleReplay on the other, stepped in turn in one thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "stream/replay/single_replay.hpp"
#include "stream/support/loopback.hpp"
#include "stream/support/recording.hpp"
#include "stream/transport/net_client.hpp"
#include "stream/transport/stream_mirror.hpp"
#include "stream/transport/stream_server.hpp"

namespace tamsil {
namespace {

using platform::SocketAddress;
using testing::BuiltRecord;
using testing::Collector;
using testing::eventually;
using testing::RecordingBuilder;
using testing::SeenItem;

const TrackHandle kGaze = make_handle(1, 24);
const TrackHandle kLabel = make_handle(2, 16);
const TrackHandle kPupil = make_handle(3, 4);

RecordingBuilder live_session() {
  RecordingBuilder builder;
  builder
      .descriptors({testing::description("gaze", "combined", 1, 24, 0, 7),
                    testing::description("entity", "label", 2, 16, 42, 7)})
      .block({kGaze, kGaze}, {0, 1}, testing::elements(2, 24, 1))
      .payload(kLabel, 1, 0, {'o', 'k', 0}, false)
      .block({kGaze, kLabel, kGaze}, {2, 2, 3}, testing::elements(1, 24 + 16 + 24, 2))
      .array(kGaze, {4, 5}, testing::elements(2, 24, 3))
      .end();
  return builder;
}

// Keeps what a Collector keeps, except that a payload announced again
// (while its bytes are still arriving) is kept once.
class OnceCollector final : public ItemHandler {
 public:
  Status handle(const ReplayItem& item) override {
    SeenItem seen = testing::seen(item);
    if (seen.kind == SeenItem::Payload && !items.empty() && items.back() == seen) {
      return ok_status();
    }
    items.push_back(std::move(seen));
    return ok_status();
  }
  std::vector<SeenItem> items;
};

class TcpReplayTest : public ::testing::Test {
 protected:
  void start_server(const SocketAddress& address = SocketAddress::ipv4_loopback(0),
                    uint64_t threshold = StreamServer::kDefaultThreshold) {
    auto server = StreamServer::create(address, threshold);
    ASSERT_TRUE(server.ok()) << server.error().render();
    server_ = std::move(server).value();
  }

  // A replay over a new client of the server.
  std::unique_ptr<SingleReplay> connect(NetClient** client,
                                        std::unique_ptr<MirrorOutput> mirror = nullptr) {
    auto connected = NetClient::connect(server_->address(), std::move(mirror));
    EXPECT_TRUE(connected.ok());
    *client = connected->get();
    return SingleReplay::from_receiver(std::move(connected).value());
  }

  // Steps the server and the replay until the client holds `size` bytes.
  void pump(SingleReplay& replay, NetClient& client, size_t size, ItemHandler* handler) {
    ASSERT_TRUE(eventually([&] {
      EXPECT_TRUE(server_->write({}).ok());
      Status pass = replay.read_incremental(handler);
      EXPECT_TRUE(pass.ok()) << pass.error().render();
      return client.buffer().size() >= size;
    }));
    ASSERT_EQ(client.buffer().size(), size);
  }

  std::unique_ptr<StreamServer> server_;
};

// Records cut anywhere on their way (TCP keeps no record boundaries; here a
// raw sender cuts them) are handed once they are complete, and only then
// indexed.
TEST_F(TcpReplayTest, RecordsArrivingInPartsAreHandedOnceComplete) {
  platform::Socket listener;
  ASSERT_TRUE(platform::Socket::listen(SocketAddress::ipv4_loopback(0), 1, &listener).ok());
  SocketAddress address = SocketAddress::ipv4_loopback(0);
  ASSERT_TRUE(listener.local_address(&address).ok());
  auto connected = NetClient::connect(address, nullptr);
  ASSERT_TRUE(connected.ok());
  NetClient* client = connected->get();
  std::unique_ptr<SingleReplay> replay = SingleReplay::from_receiver(std::move(connected).value());
  bool ready = false;
  ASSERT_TRUE(listener.wait(platform::Readiness::Readable, testing::kPatience, &ready).ok());
  platform::Socket sender;
  ASSERT_TRUE(listener.accept(&sender, nullptr).ok());
  const RecordingBuilder builder = live_session();
  const std::span<const uint8_t> bytes = builder.bytes();
  OnceCollector collector;
  std::vector<SeenItem> expected;
  size_t written = 0;
  auto write_to = [&](size_t end) {
    while (written < end) {
      size_t count = 0;
      ASSERT_TRUE(sender.send(bytes.data() + written, end - written, &count).ok());
      written += count;
    }
    ASSERT_TRUE(eventually([&] {
      Status pass = replay->read_incremental(&collector);
      EXPECT_TRUE(pass.ok()) << pass.error().render();
      return client->buffer().size() >= written;
    }));
    ASSERT_EQ(client->buffer().size(), written);
  };
  write_to(10);
  EXPECT_FALSE(replay->inventory().stream_word().has_value());
  write_to(16);
  EXPECT_TRUE(replay->inventory().stream_word().has_value());
  for (const BuiltRecord& record : builder.records()) {
    write_to(record.start + 3);  // inside the record header
    EXPECT_EQ(collector.items, expected);
    write_to(record.fixed_end + (record.end - record.fixed_end) / 2);
    if (record.kind == RecordKind::Payload) {
      // Announced once its fixed header has arrived, before its bytes.
      ASSERT_EQ(collector.items.size(), expected.size() + 1);
      collector.items.pop_back();
    }
    EXPECT_EQ(collector.items, expected) << "record at " << record.start;
    write_to(record.end);
    expected.insert(expected.end(), record.items.begin(), record.items.end());
    EXPECT_EQ(collector.items, expected) << "record at " << record.start;
  }
  EXPECT_EQ(replay->inventory().blocks().size(), 2u);
  EXPECT_EQ(replay->inventory().payloads().size(), 1u);
  ASSERT_NE(replay->inventory().chunks_of(kGaze), nullptr);
  EXPECT_EQ(replay->inventory().chunks_of(kGaze)->size(), 1u);
}

// A client that connects after the backlog was trimmed reads the header,
// every description, the latest sample of each track that the trims
// dropped, and what is written from then on.
TEST_F(TcpReplayTest, LateClientAfterATrimReadsAValidStream) {
  start_server(SocketAddress::ipv4_loopback(0), 2048);
  RecordingBuilder builder;
  builder.descriptors({testing::description("gaze", "combined", 1, 24, 0, 7)});
  for (int64_t i = 0; i < 100; ++i) {
    builder.block({kGaze}, {i}, testing::elements(1, 24, static_cast<uint8_t>(i)));
  }
  builder.descriptors({testing::description("gaze", "pupil_size_abs", 3, 4, 0, 7)});
  for (int64_t i = 100; i < 200; ++i) {
    builder.block({kGaze, kPupil}, {i, i}, testing::elements(1, 28, static_cast<uint8_t>(i)));
  }
  const size_t before_client = builder.records().size();
  for (int64_t i = 200; i < 210; ++i) {
    builder.array(kPupil, {i}, testing::elements(1, 4, static_cast<uint8_t>(i)));
  }
  const std::vector<size_t>& calls = builder.write_sizes();
  // The header and 202 records are written while nobody reads.
  const size_t first_late_call = testing::call_at(calls, builder.records()[before_client].start);
  testing::write_calls(*server_, builder.bytes(), calls, 0, first_late_call);
  EXPECT_GT(server_->backlog().cuts(), 0u);
  EXPECT_LT(server_->backlog().size(), 2048u + 1024u);

  NetClient* client = nullptr;
  std::unique_ptr<SingleReplay> replay = connect(&client);
  Collector collector;
  size_t scene = 0;
  for (const std::span<const uint8_t> piece : server_->backlog().scene().pieces()) {
    scene += piece.size();
  }
  EXPECT_EQ(server_->backlog().scene().tracks(), 2u);
  pump(*replay, *client, server_->backlog().stream_for_new_client().size(), &collector);
  const size_t joined_at = client->buffer().size();
  testing::write_calls(*server_, builder.bytes(), calls, first_late_call);
  pump(*replay, *client,
       joined_at + builder.bytes().size() - builder.records()[before_client].start, &collector);

  // The backlog held the header, both descriptions, the latest samples of
  // both tracks, and the records written since the last trim.
  const size_t kept = 16 + (builder.records()[0].end - builder.records()[0].start) +
                      (builder.records()[101].end - builder.records()[101].start) + scene;
  const size_t untrimmed = builder.records()[before_client].start - (joined_at - kept);
  size_t first_untrimmed = 102;
  while (builder.records()[first_untrimmed].start < untrimmed) ++first_untrimmed;
  ASSERT_EQ(builder.records()[first_untrimmed].start, untrimmed) << "a trim inside a record";
  std::vector<SeenItem> expected = builder.records()[0].items;
  expected.insert(expected.end(), builder.records()[101].items.begin(),
                  builder.records()[101].items.end());
  // The last block dropped holds the latest dropped sample of each track,
  // and the scene state hands them on in that order, one sample each.
  ASSERT_GT(first_untrimmed, 102u);
  const std::vector<SeenItem>& latest = builder.records()[first_untrimmed - 1].items;
  expected.insert(expected.end(), latest.begin(), latest.end());
  for (size_t i = first_untrimmed; i < builder.records().size(); ++i) {
    expected.insert(expected.end(), builder.records()[i].items.begin(),
                    builder.records()[i].items.end());
  }
  EXPECT_EQ(collector.items, expected);
  EXPECT_TRUE(replay->header()->has_value());
  EXPECT_EQ(replay->descriptor_handles().size(), 2u);
}

// A reader that connects while another one reads takes the stream over and
// reads it from byte 0; the first one sees its connection closed, which is
// the end of its stream and not an error.
TEST_F(TcpReplayTest, SecondReaderTakesOverFromTheStart) {
  start_server();
  const RecordingBuilder builder = live_session();
  const std::vector<size_t>& calls = builder.write_sizes();
  NetClient* first_client = nullptr;
  std::unique_ptr<SingleReplay> first = connect(&first_client);
  Collector first_items;
  testing::write_calls(*server_, builder.bytes(), calls, 0, calls.size() / 2);
  pump(*first, *first_client, server_->backlog().size(), &first_items);

  NetClient* second_client = nullptr;
  std::unique_ptr<SingleReplay> second = connect(&second_client);
  Collector second_items;
  testing::write_calls(*server_, builder.bytes(), calls, calls.size() / 2);
  pump(*second, *second_client, builder.bytes().size(), &second_items);
  EXPECT_EQ(second_items.items, builder.all_items());

  const uint64_t receives = first_client->receives();
  ASSERT_TRUE(eventually([&] {
    EXPECT_TRUE(first->read_incremental(&first_items).ok());
    return first_client->receives() > receives;  // the 0-byte read of the close
  }));
  EXPECT_LT(first_items.items.size(), builder.all_items().size());
}

class TcpMirrorTest : public TcpReplayTest {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("tamsil-tcp-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

// A session streamed in the writer's pieces is mirrored byte for byte, and
// the mirror reads back as the same recording.
TEST_F(TcpMirrorTest, MirrorOfACompleteSessionIsTheRecording) {
  start_server();
  const std::filesystem::path path = dir_ / "mirror.tamsil";
  auto output = FileMirrorOutput::create(path.string());
  ASSERT_TRUE(output.ok());
  NetClient* client = nullptr;
  std::unique_ptr<SingleReplay> replay = connect(&client, std::move(output).value());
  RecordingBuilder builder = live_session();
  Collector live;
  const std::vector<size_t>& calls = builder.write_sizes();
  for (size_t i = 0; i < calls.size(); i += 5) {
    testing::write_calls(*server_, builder.bytes(), calls, i, i + 5);
    ASSERT_TRUE(replay->read_incremental(&live).ok());
  }
  ASSERT_TRUE(server_->flush().ok());
  pump(*replay, *client, builder.bytes().size(), &live);
  EXPECT_EQ(live.items, builder.all_items());
  replay.reset();  // writes out and closes the mirror

  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> mirrored(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(mirrored, builder.bytes());
  auto from_file = SingleReplay::open(path.string());
  ASSERT_TRUE(from_file.ok());
  Collector replayed;
  ASSERT_TRUE((*from_file)->read_incremental(&replayed).ok());
  EXPECT_EQ(replayed.items, builder.all_items());
}

// The pass whose receive step found the mirror failing returns the failure;
// the records it received are read by the next pass, although nothing new
// arrives, and the mirror catches up with the stream.
TEST_F(TcpMirrorTest, RecordsOfAStepWhoseMirrorFailedAreReadByTheNextPass) {
  start_server();
  auto state = std::make_shared<testing::SharedMirror::State>();
  state->failures = {0};
  NetClient* client = nullptr;
  std::unique_ptr<SingleReplay> replay =
      connect(&client, std::make_unique<testing::SharedMirror>(state));
  RecordingBuilder builder = live_session();
  builder.payload(kLabel, 9, 0, testing::elements(20000, 1, 4), false);
  ASSERT_TRUE(eventually([&] {
    EXPECT_TRUE(server_->write({}).ok());
    return server_->has_client();
  }));
  testing::write_calls(*server_, builder.bytes(), builder.write_sizes());
  ASSERT_TRUE(server_->flush().ok());
  Collector collector;
  Status pass = ok_status();
  ASSERT_TRUE(eventually([&] {
    pass = replay->read_incremental(&collector);
    return !pass.ok();
  }));
  EXPECT_EQ(pass.error().message(), "I/O error");
  ASSERT_EQ(client->buffer().size(), builder.bytes().size()) << "one step received it all";
  ASSERT_TRUE(replay->read_incremental(&collector).ok());
  EXPECT_EQ(collector.items, builder.all_items());
  EXPECT_FALSE(client->mirror()->failing());
  EXPECT_EQ(state->file, builder.bytes());
}

TEST_F(TcpReplayTest, OverIpv6Loopback) {
  auto server = StreamServer::create(SocketAddress::ipv6_loopback(0));
  if (!server.ok()) {
    const OsErrorKind kind = server.error().os_kind();
    if (kind == OsErrorKind::AddressUnavailable || kind == OsErrorKind::FamilyUnsupported) {
      GTEST_SKIP() << "no IPv6 loopback";
    }
    FAIL() << server.error().render();
  }
  server_ = std::move(server).value();
  EXPECT_TRUE(server_->address().to_string().starts_with("[::1]:"));
  NetClient* client = nullptr;
  std::unique_ptr<SingleReplay> replay = connect(&client);
  const RecordingBuilder builder = live_session();
  testing::write_calls(*server_, builder.bytes(), builder.write_sizes());
  Collector collector;
  pump(*replay, *client, builder.bytes().size(), &collector);
  EXPECT_EQ(collector.items, builder.all_items());
}

}  // namespace
}  // namespace tamsil
