#pragma once
// A fixed-size array that starts zeroed, taken from the system's zero pages.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace karvex {

// Where zeroed blocks come from: allocate(bytes) gives a block whose bytes are all zero, or
// nullptr when the memory cannot be had; release(block, bytes) gives it back.
struct ZeroedBlockSource {
  void* (*allocate)(size_t bytes);
  void (*release)(void* block, size_t bytes);
};

// Blocks from calloc: large ones come from pages the system maps zeroed on first touch.
inline constexpr ZeroedBlockSource kCallocBlocks{
    [](size_t bytes) { return std::calloc(bytes, 1); },
    [](void* block, size_t) { std::free(block); }};

// n elements of a trivial type, all bits zero, from a block source: a surface costs nothing
// until it is written and needs no fill at startup. Move-only; throws std::bad_alloc when
// the memory cannot be had.
template <class T>
class ZeroedArray {
  static_assert(std::is_trivial_v<T>, "zero bits must be a valid value");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(size_t n, const ZeroedBlockSource& source = kCallocBlocks)
      : data_(n == 0 ? nullptr : allocate(n, source), Release{source.release, n * sizeof(T)}),
        size_(n) {}

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_.get()[i]; }
  const T& operator[](size_t i) const { return data_.get()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

 private:
  struct Release {
    void (*release)(void* block, size_t bytes) = nullptr;
    size_t bytes = 0;
    void operator()(T* p) const { release(p, bytes); }
  };

  static T* allocate(size_t n, const ZeroedBlockSource& source) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = source.allocate(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }

  std::unique_ptr<T, Release> data_;
  size_t size_ = 0;
};

}  // namespace karvex
