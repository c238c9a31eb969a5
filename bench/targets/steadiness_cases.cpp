// Steadiness: reading 10^7 gaze samples in fresh processes started 5 s
// apart, as an analysis run after run meets memory the system took back in
// between. The median of those runs against their fastest, and against the
// median of the same runs in processes with large (transparent huge) pages
// turned off, measured alternately. On a virtual machine whose host takes
// freed memory back, large pages freed a few seconds before can be slow to
// come again: a reader that asked for them read in 10.5 to 58.7 ns per
// sample from one run to the next.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "cases.hpp"
#include "gaze_series.hpp"
#include "measure.hpp"
#include "reader_session.hpp"

namespace tamsil::bench {

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds of one read of `path` in a process of its own.
double read_in_child(const Settings& settings, const std::string& path, bool without_large_pages) {
  const std::string out = settings.path("read-seconds.txt");
  const std::string command = "'" + settings.self + "' --read-seconds '" + path + "'" +
                              (without_large_pages ? " --without-large-pages" : "") + " > '" + out +
                              "'";
  if (std::system(command.c_str()) != 0) fail("the read measurement failed: " + command);
  std::ifstream in(out);
  double seconds = 0.0;
  in >> seconds;
  std::remove(out.c_str());
  if (!in) fail("no read time from " + command);
  return seconds;
}

}  // namespace

int print_read_seconds(const std::string& path, bool without_large_pages) {
  if (without_large_pages) {
#ifdef __linux__
    if (::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) fail("large pages cannot be turned off");
#endif
  }
  ReaderSession session(path);
  std::printf("%.9f\n", session.read());
  return 0;
}

void steadiness_cases(const Settings& settings, Table& table) {
  const size_t samples = settings.quick ? 1'000'000 : 10'000'000;
  const std::string name = settings.quick ? "10^6" : "10^7";
  const int pairs = settings.quick ? 3 : 7;
  const auto spacing = std::chrono::seconds(settings.quick ? 1 : 5);
  const std::string path = settings.path("steady.tamsil");
  record_gaze_file(path, samples, gaze_chunk());

  std::vector<double> asked;  // ns per sample, the library as it is
  std::vector<double> without;
  for (int i = 0; i < pairs; ++i) {
    std::this_thread::sleep_for(spacing);
    asked.push_back(read_in_child(settings, path, false) * 1e9 / static_cast<double>(samples));
    std::this_thread::sleep_for(spacing);
    without.push_back(read_in_child(settings, path, true) * 1e9 / static_cast<double>(samples));
  }
  std::remove(path.c_str());
  const std::string runs = std::to_string(pairs) + " runs";
  const std::string apart = std::to_string(spacing.count()) + " s apart";
  table.add(Row{"read " + name + " gaze samples, fresh processes " + apart + ": median",
                "median ns per sample of " + runs, "the fastest of them", Unit::Nanoseconds,
                median(asked), *std::min_element(asked.begin(), asked.end()),
                Target::max_ratio(1.3), ""});
  table.add(Row{"read " + name + " gaze samples, " + apart + ", against large pages off",
                "median ns per sample of " + runs,
                "the median of " + runs + " with transparent huge pages off for the process",
                Unit::Nanoseconds, median(asked), median(without), Target::max_ratio(1.1),
                "1.1: no slower, with a tenth for the noise of single runs"});
}

}  // namespace tamsil::bench
