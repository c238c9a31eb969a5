// Generic queries over a received recording: the session of the received
// cases (received_session.hpp) at 600 s and at 40 minutes, as a network
// reader mirrors it (one compressed block per frame) and as a file writer
// stores it. The count and data queries of its 1 Hz heart-rate track, over
// the whole session and over random ranges (random start and end), on the
// received recording against the file recording of the same size, where the
// file's figure is taken as at least 5 us. The received figures should grow
// with the samples a query returns, not with the session.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cases.hpp"
#include "measure.hpp"
#include "reader_session.hpp"
#include "received_session.hpp"

namespace tamsil::bench {

namespace {

constexpr double kRatio = 5.0;

struct Range {
  int64_t first = 0;
  int64_t last = 0;
};

std::vector<Range> random_ranges(size_t count, size_t frames) {
  std::mt19937_64 random(21);
  std::uniform_int_distribution<int64_t> time_of(0, static_cast<int64_t>(frames) * kFrame);
  std::vector<Range> out(count);
  for (Range& range : out) {
    int64_t a = time_of(random);
    int64_t b = time_of(random);
    if (a > b) std::swap(a, b);
    range = Range{a, b};
  }
  return out;
}

TrackHandle heart_rate(WorldReader* reader) {
  TrackHandle handle{};
  check(world_reader_generic_descriptor(reader, "physio", "heart_rate", 0, 1, &handle),
        "world_reader_generic_descriptor");
  return handle;
}

// Seconds per count over the ranges; `total` sums the counts.
double count_seconds(WorldReader* reader, const std::vector<Range>& ranges, uint64_t& total) {
  const TrackHandle handle = heart_rate(reader);
  return timed([&] {
           for (const Range& range : ranges) {
             uint32_t count = 0;
             check(world_reader_generic_count(reader, handle, range.first, range.last, &count),
                   "world_reader_generic_count");
             total += count;
           }
         }) /
         static_cast<double>(ranges.size());
}

// Seconds per copy over the ranges (into room for every sample of the
// session); `total` sums the times in the room after each copy.
double data_seconds(WorldReader* reader, const std::vector<Range>& ranges, size_t room,
                    uint64_t& total) {
  const TrackHandle handle = heart_rate(reader);
  std::vector<int64_t> times(room);
  std::vector<uint8_t> bytes(room * handle.size_of);
  return timed([&] {
           for (const Range& range : ranges) {
             check(world_reader_generic_data(reader, handle, range.first, range.last,
                                             SliceMuti64{times.data(), times.size()}, bytes.data()),
                   "world_reader_generic_data");
             for (const int64_t time : times) total += static_cast<uint64_t>(time);
           }
         }) /
         static_cast<double>(ranges.size());
}

struct Query {
  const char* name;     // of the figure
  const char* export_;  // the export measured
  bool data;
};

constexpr Query kQueries[] = {
    {"count", "world_reader_generic_count", false},
    {"data", "world_reader_generic_data", true},
};

void rows_at(const Settings& settings, Table& table, size_t seconds, const std::string& session) {
  const size_t frames = seconds * kFramesPerSecond;
  const std::string blocks_path = settings.path("received-queries.tamsil");
  const std::string arrays_path = settings.path("stored-queries.tamsil");
  record_session(blocks_path, WriterProfile::realtime(), frames);
  record_session(arrays_path, storage_profile(), frames);
  ReadSessions sessions(blocks_path, arrays_path);
  ReaderSession& received = sessions.received;
  ReaderSession& stored = sessions.stored;

  const size_t room = seconds + 1;
  const std::vector<Range> whole{{0, static_cast<int64_t>(frames) * kFrame}};
  const std::vector<Range> ranges = random_ranges(settings.quick ? 50 : 200, frames);
  struct Kind {
    const char* name;
    const std::vector<Range>* ranges;
    int repeats;  // of the list in one timed run
  };
  const Kind kinds[] = {{"over all time", &whole, 200}, {"over random ranges", &ranges, 1}};
  for (const Kind& kind : kinds) {
    std::vector<Range> list;
    for (int r = 0; r < kind.repeats; ++r) {
      list.insert(list.end(), kind.ranges->begin(), kind.ranges->end());
    }
    for (const Query& query : kQueries) {
      uint64_t received_total = 0;
      uint64_t stored_total = 0;
      const auto run = [&](WorldReader* reader, uint64_t& total) {
        return query.data ? data_seconds(reader, list, room, total)
                          : count_seconds(reader, list, total);
      };
      const Pair best = fastest_pair(
          5, [&] { return run(received.reader(), received_total); },
          [&] { return run(stored.reader(), stored_total); });
      if (received_total != stored_total) {
        fail(std::string(query.name) + " queries of the two recordings disagree");
      }
      table.add(Row{std::string("generic ") + query.name + " of a 1 Hz track " + kind.name +
                        ", received " + session + " session",
                    std::string(query.export_) + " on the received recording",
                    "the same on its file recording, at least 5 us", Unit::Microseconds,
                    best.library * 1e6, std::max(best.baseline, kLeastBaseline) * 1e6,
                    Target::max_ratio(kRatio), ""});
    }
  }
}

}  // namespace

void received_query_cases(const Settings& settings, Table& table) {
  rows_at(settings, table, settings.quick ? 60 : 600, settings.quick ? "60 s" : "600 s");
  rows_at(settings, table, settings.quick ? 240 : 2400, settings.quick ? "4-minute" : "40-minute");
}

}  // namespace tamsil::bench
