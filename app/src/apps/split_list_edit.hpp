// The edits the split commands make to the user's chosen applications, on the settings alone; the
// commands take the store lock around them and save afterwards.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/records_split.hpp"

namespace zorv::apps {

inline constexpr std::size_t kMaxSplitApps = 200;
inline constexpr std::string_view kOnboardingAccepted = "accepted";
inline constexpr std::string_view kOnboardingDeclined = "declined";

// Stable, by the Unicode lower-cased name compared byte by byte (equal names keep their order).
void sort_apps_by_lower_name(std::vector<store::AppEntry>& apps);

// The installed entries named by `ids`, in the order of `installed`; unknown ids add nothing.
std::vector<store::AppEntry> entries_with_ids(std::span<const store::AppEntry> installed,
                                              std::span<const std::string> ids);

// Each new entry replaces every chosen one with its id or its path and goes to the end; the list
// is then cut to kMaxSplitApps (what falls past the cut is dropped, no error) and sorted.
void add_chosen_apps(store::AppSplitSettings& settings, std::span<const store::AppEntry> added);

// Removes every chosen entry with this id; others keep their order.
void remove_chosen_app(store::AppSplitSettings& settings, std::string_view id);

// Records the answer (a later one overwrites the word). Accepting while the question is open (no
// answer yet, no app chosen) adopts the recommendation as it is (neither cut nor sorted) and turns
// split tunnelling on; otherwise the list and the switch stay as they are.
void answer_recommendation(store::AppSplitSettings& settings, bool accept, std::vector<store::AppEntry> recommendation);

}  // namespace zorv::apps
