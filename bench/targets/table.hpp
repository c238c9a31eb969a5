// The one table the target benchmarks print: one row per figure, with the
// library's value, the baseline measured beside it in the same run, their
// ratio, the target and whether it is met.
//
// A target is either a largest ratio (library / baseline at most N) or a
// largest value of the library's own figure; a row without a target reports
// a figure only, and its "met" column stays empty.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tamsil::bench {

enum class Unit {
  Nanoseconds,
  Microseconds,
  Milliseconds,
  Megabytes,
  BytesPerSample,
};

struct Target {
  enum class Kind { None, MaxRatio, MaxValue };
  Kind kind = Kind::None;
  double limit = 0.0;  // the ratio, or the value in the row's unit

  static Target none() { return {}; }
  static Target max_ratio(double ratio) { return {Kind::MaxRatio, ratio}; }
  static Target max_value(double value) { return {Kind::MaxValue, value}; }
};

struct Row {
  std::string figure;
  std::string library_name;   // what the library figure is
  std::string baseline_name;  // what the baseline is
  Unit unit = Unit::Nanoseconds;
  double library = 0.0;   // in `unit`
  double baseline = 0.0;  // in `unit`
  Target target;
  std::string note;  // how the target was set, when it was measured too

  double ratio() const { return baseline > 0.0 ? library / baseline : 0.0; }
  std::optional<bool> met() const;
};

// The note of a row whose target is 1.5 times the growth of the physical
// floor's own per-sample cost between the same two sizes: memory that no
// longer fits the caches makes Snappy itself slower per sample, and only
// growth beyond that is the library's.
std::string flatness_note(double floor_growth, const std::string& floor);

class Table {
 public:
  void add(Row row) { rows_.push_back(std::move(row)); }
  const std::vector<Row>& rows() const { return rows_; }
  // Aligned columns, one line per row, then what each row compared.
  void print(std::ostream& out) const;

 private:
  std::vector<Row> rows_;
};

}  // namespace tamsil::bench
