/*
 * Checks how BufferPool hands out vectors by length and takes them back for reuse. take(n) gives a
 * vector of length n, a kept one if there is one, else a new one with default elements. give_back
 * files a vector under the length it has at that moment, and its contents and room stay as they
 * are.
 */
#include "stream/buffer_pool.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "stream/format/descriptor.hpp"

namespace tamsil {
namespace {

TEST(BufferPoolTest, TakesGiveBackLastFirst) {
  BufferPool<uint8_t> pool;
  PooledVector<uint8_t> first = pool.take(0x2000000);
  PooledVector<uint8_t> second = pool.take(0x2000000);
  ASSERT_EQ(first.size(), 0x2000000u);
  // Noted before the vectors move into the pool, so the pointers can identify the storage later.
  const uint8_t* first_data = first.data();
  const uint8_t* second_data = second.data();
  EXPECT_NE(first_data, second_data);
  pool.give_back(std::move(first));
  pool.give_back(std::move(second));
  EXPECT_EQ(pool.kept(0x2000000), 2u);
  // The vector given back last comes out first. This temporary is destroyed and not given back, so
  // the next take reaches the other one.
  EXPECT_EQ(pool.take(0x2000000).data(), second_data);
  EXPECT_EQ(pool.take(0x2000000).data(), first_data);
}

TEST(BufferPoolTest, EmptiedVectorKeepsItsRoom) {
  BufferPool<uint8_t> pool;
  PooledVector<uint8_t> body = pool.take(0);
  body.resize(5000, 9);
  // The length is 0 again at give_back, so the vector is filed under 0 while keeping room for at
  // least 5000 elements.
  body.clear();
  pool.give_back(std::move(body));
  const PooledVector<uint8_t> again = pool.take(0);
  EXPECT_EQ(again.size(), 0u);
  EXPECT_GE(again.capacity(), 5000u);
}

TEST(BufferPoolTest, KeyIsTheLengthAtGiveBack) {
  BufferPool<int64_t> pool;
  PooledVector<int64_t> vector = pool.take(16);
  vector[3] = 42;
  // Shortening to 8 files the vector under 8 and not 16. Element 3 lies within the first 8, so its
  // 42 is still there on reuse.
  vector.resize(8);
  pool.give_back(std::move(vector));
  EXPECT_EQ(pool.kept(16), 0u);
  const PooledVector<int64_t> fresh = pool.take(16);
  EXPECT_EQ(fresh, PooledVector<int64_t>(16, 0));
  const PooledVector<int64_t> reused = pool.take(8);
  ASSERT_EQ(reused.size(), 8u);
  EXPECT_EQ(reused[3], 42);  // content is left as the previous user left it
}

TEST(BufferPoolTest, NewVectorsHoldDefaultElements) {
  BufferPool<TrackHandle> handles;
  for (const TrackHandle& handle : handles.take(3)) EXPECT_EQ(handle, make_handle(0, 0));
  BufferPool<DescriptorRecord> records;
  for (const DescriptorRecord& record : records.take(2)) {
    EXPECT_EQ(record.class_length, 0);
    EXPECT_EQ(record.entity_id, 0u);
  }
  // A dropped vector is not kept: the next take makes a new, zeroed one.
  BufferPool<uint8_t> bytes;
  {
    PooledVector<uint8_t> dropped = bytes.take(4);
    dropped[0] = 1;
  }
  EXPECT_EQ(bytes.take(4), PooledVector<uint8_t>(4, 0));
}

}  // namespace
}  // namespace tamsil
