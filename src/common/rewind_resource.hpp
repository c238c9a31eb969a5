// RewindResource: a std::pmr::memory_resource that hands out memory by
// bumping through chunks it keeps, and takes nothing back one by one:
// rewind() makes all of it free again at once and keeps every chunk, so that
// a container rebuilt in it to the size it had allocates nothing from the
// system, and lays out what it allocates in the order it asks for it.
//
// A request that does not fit what is left of the present chunk moves on to
// the next chunk large enough for it (the rest of the present one stays
// unused until the next rewind), opening a new one when there is none: twice
// the latest chunk's size, or the request's own size and alignment when that
// is larger. Every pointer handed out is valid until the next rewind() or the
// resource's destruction, whatever is deallocated in between. A request too
// large for the address space throws std::bad_alloc. For one thread at a
// time.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace tamsil {

class RewindResource final : public std::pmr::memory_resource {
 public:
  explicit RewindResource(size_t first_chunk_size) : first_chunk_size_(first_chunk_size) {}
  RewindResource(const RewindResource&) = delete;
  RewindResource& operator=(const RewindResource&) = delete;

  // Makes every allocation free again; keeps the chunks.
  void rewind() {
    chunk_ = 0;
    used_ = 0;
  }

  size_t chunk_count() const { return chunks_.size(); }
  // The address the latest allocation returned; null before the first.
  void* latest() const { return latest_; }

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> memory;
    size_t size;
  };

  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  size_t first_chunk_size_;
  std::vector<Chunk> chunks_;
  size_t chunk_ = 0;  // the chunk requests are taken from
  size_t used_ = 0;   // bytes taken from it, alignment padding included
  void* latest_ = nullptr;
};

}  // namespace tamsil
