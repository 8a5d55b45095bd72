/*
 * Refreshes the stored selection policy and hints, and reads the policy back for other code. Both
 * refresh coroutines work alike: they test the age under the store lock, let go of it while the
 * request runs, check the reply, then lock again to write. An early return writes nothing, not
 * even a time, so the next call finds the document still due and asks again.
 */
#include "engine/selection_policy_refresh.hpp"

#include "engine/engine.hpp"
#include "engine/refresh_due.hpp"
#include "json/json_guard.hpp"
#include "json/json_text.hpp"
#include "services/reply_members.hpp"
#include "text.hpp"

namespace zorv::engine {
namespace {

// Pieces are compared with these exactly, so a different letter case does not match.
constexpr std::string_view kAcceptedHysteria2FirstNodes[] = {"ru-msk-1", "ru-msk-4"};
// The hint's own reader refuses deeper documents; this only bounds the parse.
constexpr std::size_t kHintMaxDepth = 128;

}  // namespace

// The cache is used inside the store lock, so the document it reads cannot be replaced meanwhile.
std::optional<selection::SelectionPolicy> load_selection_policy(Engine& engine) {
  return engine.with_store([&engine](const store::StoreState& state) -> std::optional<selection::SelectionPolicy> {
    if (!state.data.selection_policy) return std::nullopt;
    return engine.selection_policy_cache().read(*state.data.selection_policy, engine.current_time_ms());
  });
}

// Order and repeats are kept: "ru-msk-1,ru-msk-1" gives two entries. An empty header is one empty
// piece, which matches nothing.
std::vector<std::string> find_listed_node_ids(std::string_view header_value) {
  std::vector<std::string> ids;
  while (true) {
    const std::size_t comma = header_value.find(',');
    // Without a further comma, substr takes the whole rest, so the last piece is handled before
    // the loop ends.
    const std::string_view piece = text::trim(header_value.substr(0, comma));
    for (std::string_view accepted : kAcceptedHysteria2FirstNodes) {
      if (piece == accepted) ids.emplace_back(piece);
    }
    if (comma == std::string_view::npos) break;
    header_value.remove_prefix(comma + 1);
  }
  return ids;
}

std::string selection_hint_path(store::NetworkType network_type) {
  std::string path = "/client/selection-hint?network=" + std::string(store::network_type_name(network_type));
  if (network_type == store::NetworkType::kCellular) path += "&autoTransport=1";
  return path;
}

asio::awaitable<void> refresh_policy_document(Engine& engine) {
  const bool due = engine.with_store([&engine](const store::StoreState& state) {
    return is_refresh_due(state.data.selection_policy_at, engine.current_time_ms(), kPolicyFreshnessMs);
  });
  if (!due) co_return;

  api::ApiRequest request{
      .timeout = kPolicyRequestTimeout, .method = api::HttpMethod::kGet, .path = std::string(kPolicyPath)};
  auto reply = co_await engine.api().api_request(std::move(request));
  if (!reply || !services::is_success(reply->status)) co_return;
  // The parsed policy is only tested here and then dropped; the body itself is what gets stored.
  if (!selection::read_stored_selection_policy(reply->body, engine.current_time_ms())) co_return;

  engine.with_store([&engine, &reply](store::StoreState& state) {
    state.data.selection_policy = std::move(reply->body);
    state.data.selection_policy_at = engine.current_time_ms();
    store::save_store_keeping_changes(state);
  });
}

asio::awaitable<void> refresh_selection_hint(Engine& engine, store::NetworkType network_type) {
  const std::string type{store::network_type_name(network_type)};
  const bool due = engine.with_store([&](const store::StoreState& state) {
    const auto& at = state.data.selection_hint_at;
    // A type without an entry passes no time, which counts as due.
    const auto it = at.find(type);
    return is_refresh_due(it == at.end() ? std::nullopt : std::optional(it->second), engine.current_time_ms(),
                          kHintFreshnessMs);
  });
  if (!due) co_return;

  std::string path = selection_hint_path(network_type);
  auto reply = co_await engine.api().fetch_api_text(std::move(path), kHintRequestTimeout, kHintBodyLimitBytes);
  if (!reply || !services::is_success(reply->status) || reply->too_large) co_return;
  auto hint = json::parse_json_text(reply->body, kHintMaxDepth);
  // The type goes to the reader too, so a hint made for another network is refused.
  if (!hint || !selection::read_stored_selection_hint(*hint, type, engine.current_time_ms())) co_return;

  // Stays empty without the header, which keeps the old list; a header without an accepted id
  // gives an empty list, which replaces it.
  std::optional<std::vector<std::string>> hysteria2_first;
  if (auto header = api::find_header(reply->headers, kHysteria2FirstHeader)) {
    hysteria2_first = find_listed_node_ids(*header);
  }
  engine.with_store([&](store::StoreState& state) {
    // One time stamps both the hint and the node list, and one save writes both.
    const std::int64_t now = engine.current_time_ms();
    state.data.selection_hints.insert_or_assign(type, std::move(*hint));
    state.data.selection_hint_at.insert_or_assign(type, now);
    if (hysteria2_first) {
      state.data.hysteria2_first = std::move(*hysteria2_first);
      state.data.hysteria2_first_at = now;
      state.data.hysteria2_first_network = type;
    }
    store::save_store_keeping_changes(state);
  });
}

}  // namespace zorv::engine
