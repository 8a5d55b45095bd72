/*
 * Reduces free-text titles to location keys and matches titles to policy nodes. make_location_key
 * first normalises the title, then tries the optimal words, then a country, and falls back to a
 * name key, so an earlier step hides the later ones. Node look-up does not use those keys: it
 * compares names and titles with any leading flag removed, either by a linear scan or through
 * PolicyNodeIndex. The split helpers return views into their input, which must stay alive while
 * they are used.
 */
#include "select/location_key.hpp"

#include <array>
#include <vector>

#include "decimal.hpp"
#include "text.hpp"

namespace zorv::selection {
namespace {

constexpr char32_t kFirstRegionalIndicator = 0x1F1E6;
constexpr char32_t kLastRegionalIndicator = 0x1F1FF;
constexpr std::string_view kNumeroSign = "\xE2\x84\x96";  // U+2116
constexpr std::string_view kRussianSuffix = " RU";

// Compared byte for byte with the normalised, lower-cased title. Plain literals: the sources are
// UTF-8, and u8"" would give char8_t in C++20.
constexpr std::array<std::string_view, 11> kOptimalWords = {"ideal",       "最適",    "最佳",      "最优",
                                                            "optimal",     "óptimo",  "óptimo ru", "الأمثل",
                                                            "оптимальный", "सर्वोत्तम", "เหมาะสมที่สุด"};
// The sizes are byte counts: 11 Cyrillic letters of 2 bytes give 22, 13 Thai code points of 3
// bytes give 39, and "óptimo ru" has one 2-byte letter and 8 single bytes. The indices are fixed,
// so inserting or reordering words means adjusting them.
static_assert(kOptimalWords[8].size() == 22 && kOptimalWords[10].size() == 39 && kOptimalWords[6].size() == 10,
              "the optimal words must be stored as UTF-8");

bool is_regional_indicator(char32_t c) { return c >= kFirstRegionalIndicator && c <= kLastRegionalIndicator; }
bool is_globe(char32_t c) { return c >= 0x1F30D && c <= 0x1F310; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `start` is npos between words, so runs of white space yield no empty words. The words are views
// into `s`.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < s.size()) {
    const text::ScalarAt c = text::decode_scalar_at(s, pos);
    if (text::is_white_space(c.value)) {
      if (start != std::string_view::npos) words.push_back(s.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += c.size;
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

bool is_number_word(std::string_view word) { return is_ascii_digits(word); }

}  // namespace

FlagSplit split_flag_prefix(std::string_view title) {
  if (title.empty()) return {};
  const text::ScalarAt first = text::decode_scalar_at(title, 0);
  // The size test keeps the second decode inside the title when a lone indicator is all there is.
  if (is_regional_indicator(first.value) && first.size < title.size()) {
    const text::ScalarAt second = text::decode_scalar_at(title, first.size);
    if (is_regional_indicator(second.value)) {
      const std::size_t flag_size = first.size + second.size;
      const std::string_view rest = text::trim(title.substr(flag_size));
      // A title that is only a flag is returned whole as the rest, so callers do not end up with
      // an empty name.
      return {title.substr(0, flag_size), rest.empty() ? title : rest};
    }
  }
  return {{}, title};
}

std::optional<std::string> find_flag_country(std::string_view title) {
  std::size_t pos = 0;
  std::optional<char32_t> previous;
  while (pos < title.size()) {
    const text::ScalarAt c = text::decode_scalar_at(title, pos);
    // Only directly adjacent indicators form a pair. Their offsets from the first indicator are
    // letter offsets: U+1F1E9 and U+1F1EA give 3 and 4, hence "DE".
    if (previous && is_regional_indicator(*previous) && is_regional_indicator(c.value)) {
      return std::string{static_cast<char>('A' + (*previous - kFirstRegionalIndicator)),
                         static_cast<char>('A' + (c.value - kFirstRegionalIndicator))};
    }
    previous = c.value;
    pos += c.size;
  }
  return std::nullopt;
}

std::string normalize_location_title(std::string_view title) {
  std::string_view s = text::trim(split_flag_prefix(title).rest);
  // Only globes that follow each other directly: white space between two stops the dropping.
  while (!s.empty()) {
    const text::ScalarAt c = text::decode_scalar_at(s, 0);
    if (!is_globe(c.value)) break;
    s.remove_prefix(c.size);
  }
  s = text::trim(s);

  std::vector<std::string_view> words = split_words(s);
  // At least two words are required, so a title that is just a number keeps it. One number is
  // removed at most: "Berlin 2 3" becomes "Berlin 2".
  if (words.size() >= 2 && is_number_word(words.back())) {
    // With three or more words the sign goes along with its number; "№ 3" alone keeps the sign, as
    // otherwise nothing would be left.
    const bool numero = words.size() >= 3 && words[words.size() - 2] == kNumeroSign;
    words.pop_back();
    if (numero) words.pop_back();
  }

  std::string out;
  for (std::string_view word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::string make_location_key(std::string_view title, std::optional<std::string_view> country_code) {
  const std::string normalized = normalize_location_title(title);

  // " RU" is removed case-sensitively before lower-casing, so "Óptimo ru" reaches the table
  // with its " ru" and needs a word of its own.
  std::string_view optimal_probe = normalized;
  // Only the probe loses the suffix: "Optimal RU" becomes "optimal" and matches, while "Berlin RU"
  // keeps its suffix in the name key built further down.
  if (optimal_probe.ends_with(kRussianSuffix)) optimal_probe.remove_suffix(kRussianSuffix.size());
  const std::string lowered_probe = to_unicode_lower(optimal_probe);
  for (std::string_view word : kOptimalWords) {
    if (lowered_probe == word) return std::string(kOptimalLocationKey);
  }

  std::string candidate;
  if (country_code && !text::is_blank(*country_code)) {
    candidate = std::string(*country_code);
  } else {
    candidate = find_flag_country(title).value_or("");
  }
  std::string code = to_unicode_upper(candidate);
  // The size is in bytes, so a single two-byte letter such as "É" gets this far and is turned away
  // by the letter test. Upper-casing comes first, so "uk", "UK" and "gb" all share the key for GB.
  if (code.size() == 2) {
    if (code == "UK") code = "GB";
    if (is_ascii_letter(code[0]) && is_ascii_letter(code[1])) return std::string(kCountryKeyPrefix) + code;
  }

  if (!normalized.empty()) return std::string(kNameKeyPrefix) + to_unicode_lower(normalized);
  // Reached when normalising leaves nothing, as for a title of globes only; the untouched title
  // then keeps such keys distinct.
  return std::string(kNameKeyPrefix) + std::string(title);
}

const PolicyNode* find_entry_by_title(std::span<const PolicyNode> nodes, std::string_view name,
                                      std::string_view title) {
  const std::string_view rest = split_flag_prefix(title).rest;
  for (const PolicyNode& node : nodes) {
    // List order outranks the kind of match: an earlier node that matches by title wins over a
    // later one that matches by name.
    if (node.name == name) return &node;
    for (const std::string& node_title : node.titles) {
      if (node_title == title || split_flag_prefix(node_title).rest == rest) return &node;
    }
  }
  return nullptr;
}

PolicyNodeIndex::PolicyNodeIndex(std::span<const PolicyNode> nodes) : nodes_(nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // try_emplace leaves an existing entry alone, so a duplicate name or title keeps the lowest
    // index, as the linear scan would.
    by_name_.try_emplace(nodes[i].name, i);
    for (const std::string& title : nodes[i].titles) {
      by_title_rest_.try_emplace(split_flag_prefix(title).rest, i);
    }
  }
}

const PolicyNode* PolicyNodeIndex::find(std::string_view name, std::string_view title) const {
  // The node count stands for "not found". Taking the smaller index of both look-ups restores list
  // order: a name match at 4 and a title match at 1 give node 1.
  std::size_t first = nodes_.size();
  auto consider = [&first](const std::unordered_map<std::string_view, std::size_t>& map, std::string_view key) {
    if (const auto it = map.find(key); it != map.end() && it->second < first) first = it->second;
  };
  consider(by_name_, name);
  consider(by_title_rest_, split_flag_prefix(title).rest);
  return first < nodes_.size() ? &nodes_[first] : nullptr;
}

}  // namespace zorv::selection
