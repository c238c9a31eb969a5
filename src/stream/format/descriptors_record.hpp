// Descriptors records (kind 2): a batch of track descriptions.
//
// Body: count n (u32), compressed length c (u32), then the compression of the
// n DescriptorRecords of 96 bytes each, in the order they were queued.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "stream/buffer_pool.hpp"
#include "stream/byte_sink.hpp"
#include "stream/format/descriptor.hpp"

namespace tamsil {

struct DescriptorsHeader {
  static constexpr size_t kSize = 8;

  uint32_t count = 0;
  uint32_t compressed_length = 0;

  std::array<uint8_t, kSize> encode() const;
  static DescriptorsHeader decode(const uint8_t* in);
};

// Writes `records` in order; nothing for none. More than 299,592 records are
// split over several records, so that no stored array exceeds 32 MiB. Errors
// as for write_array_record.
Status write_descriptors_record(ByteSink& sink, BufferPool<uint8_t>& pool,
                                std::span<const DescriptorRecord> records);

}  // namespace tamsil
