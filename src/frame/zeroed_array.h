#pragma once
// A fixed-size array that starts zeroed, taken from the system's zero pages.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace karvex {

// n elements of a trivial type, all bits zero, allocated with calloc: large blocks come
// from pages the system maps zeroed on first touch, so a surface costs nothing until it
// is written and needs no fill at startup. Move-only; throws std::bad_alloc when the
// memory cannot be had.
template <class T>
class ZeroedArray {
  static_assert(std::is_trivial_v<T>, "zero bits must be a valid value");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(size_t n) : data_(n == 0 ? nullptr : allocate(n)), size_(n) {}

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
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };

  static T* allocate(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }

  std::unique_ptr<T, Free> data_;
  size_t size_ = 0;
};

}  // namespace karvex
