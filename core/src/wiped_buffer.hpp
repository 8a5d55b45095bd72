// Bytes that may carry a secret (a server's credentials on their way to the daemon): zeroed before
// their memory is given back, also the old block each time the buffer grows.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace zorv {

class WipedBuffer {
 public:
  WipedBuffer() = default;
  ~WipedBuffer() { wipe(); }
  WipedBuffer(const WipedBuffer&) = delete;
  WipedBuffer& operator=(const WipedBuffer&) = delete;

  void reserve(std::size_t capacity);
  void append(std::string_view bytes);
  void append(char byte) { append(std::string_view(&byte, 1)); }
  // Zeroes the whole storage and empties the buffer; the storage stays for reuse.
  void wipe();

  std::string_view view() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }
  // All the storage, written or not: what wipe() must have zeroed.
  std::span<const char> storage() const { return bytes_; }

 private:
  void grow_to(std::size_t capacity);

  std::vector<char> bytes_;  // sized to the capacity; never grown by the vector itself
  std::size_t size_ = 0;
};

}  // namespace zorv
