// tamsil_targets: measures the library against the performance targets and
// prints one table (figure, library, baseline, ratio, target, met). Every
// baseline is measured in the same run as the figure it is compared with.
//
//   tamsil_targets [--quick] [--dir DIR] [--only GROUP]...
//     --quick   small sizes: a smoke test of about a minute, no pass/fail
//     --dir     where the recordings are written (default: /dev/shm, else /tmp)
//     --only    recording, reading, queries, scenes, received, generic or
//               steadiness (repeatable)
//   tamsil_targets --read-memory FILE   (used by the reading group itself)
//   tamsil_targets --read-seconds FILE [--without-large-pages]
//                                       (used by the steadiness group)
//
// The program always exits 0 once the table is printed: the targets are
// figures to report, not a gate. A failing library call ends it with 1.
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "cases.hpp"
#include "measure.hpp"

namespace {

struct Group {
  const char* name;
  void (*run)(const tamsil::bench::Settings&, tamsil::bench::Table&);
};

constexpr Group kGroups[] = {
    {"recording", tamsil::bench::recording_cases},
    {"reading", tamsil::bench::reading_cases},
    {"queries", tamsil::bench::query_cases},
    {"scenes", tamsil::bench::scene_cases},
    {"received", tamsil::bench::received_cases},
    {"generic", tamsil::bench::received_query_cases},
    {"steadiness", tamsil::bench::steadiness_cases},
};

std::string default_dir() {
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tamsil::bench;
  Settings settings;
  settings.self = argv[0];
  settings.dir = default_dir();
  std::set<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      settings.quick = true;
    } else if (arg == "--dir" && i + 1 < argc) {
      settings.dir = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      only.insert(argv[++i]);
    } else if (arg == "--read-memory" && i + 1 < argc) {
      return print_read_memory(argv[++i]);
    } else if (arg == "--read-seconds" && i + 1 < argc) {
      const std::string path = argv[++i];
      const bool without = i + 1 < argc && std::string(argv[i + 1]) == "--without-large-pages";
      return print_read_seconds(path, without);
    } else {
      std::cerr << "usage: " << argv[0] << " [--quick] [--dir DIR] [--only GROUP]...\n";
      return 2;
    }
  }
  // Each run writes into a directory of its own, so that runs side by side
  // do not meet.
  settings.dir += "/tamsil-targets-" + std::to_string(Clock::now().time_since_epoch().count());
  std::filesystem::create_directories(settings.dir);

  Table table;
  for (const Group& group : kGroups) {
    if (!only.empty() && !only.contains(group.name)) continue;
    std::cerr << "measuring " << group.name << "...\n";
    group.run(settings, table);
  }
  std::filesystem::remove_all(settings.dir);
  if (settings.quick) std::cout << "Quick run: small sizes, not the sizes the targets name.\n\n";
  table.print(std::cout);
  return 0;
}
