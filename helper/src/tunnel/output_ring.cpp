/*
 * Repairs and shortens single output lines, and keeps the newest ones in a bounded deque. Each
 * access to the deque holds the ring's mutex, and readers get copies, so a result stays valid
 * while other threads go on appending.
 */
#include "tunnel/output_ring.hpp"

#include "text.hpp"

namespace zorv::helper {

std::string normalize_output_line(std::string_view raw_line) {
  if (raw_line.ends_with('\n')) {
    raw_line.remove_suffix(1);
    if (raw_line.ends_with('\r')) raw_line.remove_suffix(1);
  }
  // Repaired before the cut, so each U+FFFD counts as one of the 400 characters.
  const std::string valid = text::to_valid_utf8(raw_line);
  return std::string(text::cut_scalars(valid, kOutputLineScalars));
}

void OutputRing::append(std::string line) {
  std::scoped_lock lock{mutex_};
  if (lines_.size() >= kOutputRingLines) lines_.pop_front();
  lines_.push_back(std::move(line));
}

void OutputRing::clear() {
  std::scoped_lock lock{mutex_};
  lines_.clear();
}

std::string OutputRing::find_last_error_line() const {
  std::scoped_lock lock{mutex_};
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    if (it->find("FATAL") != std::string::npos || it->find("ERROR") != std::string::npos) return *it;
  }
  return lines_.empty() ? std::string() : lines_.back();
}

std::vector<std::string> OutputRing::lines() const {
  std::scoped_lock lock{mutex_};
  return {lines_.begin(), lines_.end()};
}

}  // namespace zorv::helper
