// A recording as a callback writer's writes delivered it, and a copy of it
// with records changed or left out: the way the interface tests make damaged
// recordings.
//
//   Writes::calls.clear();
//   world_writer_from_callback(&writer, Writes::on_data);
//   ... store, then destroy the writer ...
//   std::vector<uint8_t> bytes = rewrite([](uint8_t kind, std::vector<uint8_t>& body) {
//     return kind != kPayloadRecord;  // drop every payload
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tamsil.h"

namespace tamsil_test {

struct Writes {
  static inline std::vector<std::vector<uint8_t>> calls;
  static void on_data(Sliceu8 data) { calls.emplace_back(data.data, data.data + data.len); }
};

inline constexpr uint8_t kPayloadRecord = 3;

// The header's 4 writes, then each record's kind, length and body (a body of
// no bytes makes no write): `keep` sees each record's kind and body and may
// change the body, or drop the record by returning false.
std::vector<uint8_t> rewrite(const std::function<bool(uint8_t, std::vector<uint8_t>&)>& keep);

// Writes `bytes` into the file `path`.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tamsil_test
