// Location keys: the stable identifier of what the user picks (the optimal choice, a country or
// a named place), made from a configuration's free-text title and optional country code; and
// the title helpers other selection code shares. Pure functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "select/selection_policy.hpp"

namespace zorv::selection {

inline constexpr std::string_view kLocationKeyPrefix = "location-v1:";
inline constexpr std::string_view kOptimalLocationKey = "location-v1:optimal";
inline constexpr std::string_view kCountryKeyPrefix = "location-v1:country:";
inline constexpr std::string_view kNameKeyPrefix = "location-v1:name:";

// Both views point into the title that was split.
struct FlagSplit {
  std::string_view flag;  // the two regional indicators, or empty
  std::string_view rest;  // trimmed rest; the whole title when nothing follows the flag
};

// A leading flag emoji (two regional indicators) and what follows it.
FlagSplit split_flag_prefix(std::string_view title);

// The two upper-case letters of the first pair of regional indicators anywhere in the title.
std::optional<std::string> find_flag_country(std::string_view title);

// The title without a leading flag, leading globes, surplus white space and trailing numbering
// ("Germany 2", "Germany № 3" both give "Germany").
std::string normalize_location_title(std::string_view title);

// "location-v1:optimal", "location-v1:country:XX" or "location-v1:name:<lower-cased title>".
// A present, non-blank country code decides alone: when it is no country, the title's flag is
// not consulted.
std::string make_location_key(std::string_view title, std::optional<std::string_view> country_code);

// The first node whose name equals `name`, or one of whose titles equals `title` or equals it
// once a leading flag is dropped from both; nullptr when none does.
const PolicyNode* find_entry_by_title(std::span<const PolicyNode> nodes, std::string_view name, std::string_view title);

// find_entry_by_title over many titles: the same answers from hash look-ups. It borrows the
// nodes, which must outlive it unchanged.
class PolicyNodeIndex {
 public:
  explicit PolicyNodeIndex(std::span<const PolicyNode> nodes);
  const PolicyNode* find(std::string_view name, std::string_view title) const;

 private:
  std::span<const PolicyNode> nodes_;
  // The first node, in list order, with that name or title without its flag (equal titles have
  // equal rests, so the rest alone covers both title tests).
  std::unordered_map<std::string_view, std::size_t> by_name_;
  std::unordered_map<std::string_view, std::size_t> by_title_rest_;
};

// Full Unicode case mappings of a whole UTF-8 string (root locale; lower-casing applies the
// final-sigma rule). Ill-formed bytes come back as U+FFFD.
std::string to_unicode_lower(std::string_view s);
std::string to_unicode_upper(std::string_view s);

}  // namespace zorv::selection
