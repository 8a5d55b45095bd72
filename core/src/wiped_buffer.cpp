#include "wiped_buffer.hpp"

#include <string.h>

#include <algorithm>

namespace zorv {

void WipedBuffer::reserve(std::size_t capacity) {
  if (capacity > bytes_.size()) grow_to(capacity);
}

void WipedBuffer::append(std::string_view bytes) {
  if (size_ + bytes.size() > bytes_.size()) grow_to(std::max(size_ + bytes.size(), bytes_.size() * 2));
  std::ranges::copy(bytes, bytes_.data() + size_);
  size_ += bytes.size();
}

void WipedBuffer::wipe() {
  if (!bytes_.empty()) ::explicit_bzero(bytes_.data(), bytes_.size());
  size_ = 0;
}

void WipedBuffer::grow_to(std::size_t capacity) {
  std::vector<char> grown(capacity);
  std::copy_n(bytes_.data(), size_, grown.data());
  const std::size_t size = size_;
  wipe();
  bytes_.swap(grown);
  size_ = size;
}

}  // namespace zorv
