// The service's selection policy (node weights, titles, load) and selection hint (per network
// kind, how well devices connected to each node), with the readers that decide whether a stored
// or fetched document may be used at a given time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorv::selection {

inline constexpr std::size_t kMaxPolicyBytes = 262'144;
inline constexpr std::size_t kMaxHintBytes = 65'536;
inline constexpr std::size_t kMaxPolicyNodes = 200;
inline constexpr std::size_t kMaxHintRows = 200;
// How far the service's clock may run ahead of ours.
inline constexpr double kFutureToleranceMs = 60'000.0;

struct PolicyNode {
  std::string name;
  std::vector<std::string> titles;
  std::optional<std::string> group_key;
  bool eligible = false;
  double baseline_weight = 0.0;
  double weight = 0.0;
  bool busy = false;
  std::optional<double> measured_at;  // Unix ms

  friend bool operator==(const PolicyNode&, const PolicyNode&) = default;
};

struct SelectionPolicy {
  std::int32_t schema_version = 1;
  double generated_at = 0.0;  // Unix ms
  double expires_at = 0.0;    // end of the time in which the load measurements apply
  std::vector<PolicyNode> nodes;

  friend bool operator==(const SelectionPolicy&, const SelectionPolicy&) = default;
};

struct HintRow {
  std::string node;
  std::string transport;
  std::int64_t devices = 0;
  double ok_share = 0.0;
  double no_traffic_share = 0.0;
  std::optional<std::int64_t> connect_ms;

  friend bool operator==(const HintRow&, const HintRow&) = default;
};

struct SelectionHint {
  std::int32_t schema_version = 1;
  double generated_at = 0.0;
  double expires_at = 0.0;
  std::string network;
  std::string country;
  bool quiet_network = false;
  std::int64_t device_floor = 0;
  std::vector<HintRow> nodes;

  friend bool operator==(const SelectionHint&, const SelectionHint&) = default;
};

// None when the text is over the size limit, does not read as a policy (a record is an object
// or a positional array; repeated keys, wrong JSON types and nesting deeper than 128 refuse the
// document) or fails a validity rule at `now_ms`.
std::optional<SelectionPolicy> read_selection_policy(std::string_view text, std::int64_t now_ms);

// As above for a hint; `network` is the kind asked for ("WIFI", ...), matched in ASCII case.
std::optional<SelectionHint> read_selection_hint(std::string_view text, std::string_view network, std::int64_t now_ms);

// The only rule of read_selection_policy that depends on the time: generated no later than now
// plus the tolerance, expiring after generation. A document read once with the latest possible
// time reads at any other time exactly while this holds, so a reader may keep the parsed policy
// and check only this.
bool is_policy_time_valid(const SelectionPolicy& policy, std::int64_t now_ms);

// The store keeps both documents as the JSON values received; every use reads them again with
// the current time. A value that cannot be written as JSON text gives none.
std::optional<SelectionPolicy> read_stored_selection_policy(const nlohmann::json& stored, std::int64_t now_ms);
std::optional<SelectionHint> read_stored_selection_hint(const nlohmann::json& stored, std::string_view network,
                                                        std::int64_t now_ms);

}  // namespace zorv::selection
