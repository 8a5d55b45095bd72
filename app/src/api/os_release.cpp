#include "api/os_release.hpp"

#include <algorithm>

#include "decimal.hpp"
#include "store/file_text.hpp"

namespace zorv::api {
namespace {

// The first line that starts with "<key>=", without its line end; none when no line does.
std::optional<std::string_view> first_line_with(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(key) && line.substr(key.size()).starts_with('=')) return line.substr(key.size() + 1);
    if (end == text.npos) break;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::string_view strip_quotes(std::string_view value) {
  while (value.starts_with('"')) value.remove_prefix(1);
  while (value.ends_with('"')) value.remove_suffix(1);
  return value;
}

bool is_described_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
         c == '_' || c == '(' || c == ')' || c == '-';
}

}  // namespace

std::string os_release_value(std::string_view text, std::string_view key) {
  auto line = first_line_with(text, key);
  return line ? std::string(strip_quotes(*line)) : std::string{};
}

std::optional<std::string> os_version_id(std::string_view text) {
  std::string value = os_release_value(text, "VERSION_ID");
  auto is_digit_or_dot = [](char c) { return is_ascii_digit(c) || c == '.'; };
  if (value.empty() || !std::all_of(value.begin(), value.end(), is_digit_or_dot)) return std::nullopt;
  return value;
}

std::string describe_os(std::string_view text) {
  const std::string full = "Linux " + os_release_value(text, "ID") + " " + os_release_value(text, "VERSION_ID");
  std::string kept;
  for (char c : full) {
    if (kept.size() == kMaxOsDescriptionChars) break;
    if (is_described_char(c)) kept.push_back(c);
  }
  const std::size_t first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return kept.substr(first, kept.find_last_not_of(' ') - first + 1);
}

std::string read_os_release_text(const std::filesystem::path& path) {
  store::FileText file = store::read_file_text(path);
  return file.status == store::FileReadStatus::kRead ? std::move(file.text) : std::string{};
}

std::string read_os_release(const std::filesystem::path& path) { return describe_os(read_os_release_text(path)); }

}  // namespace zorv::api
