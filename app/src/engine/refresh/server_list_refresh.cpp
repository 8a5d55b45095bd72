/*
 * Refreshes the stored server lists: the due ones are picked once, then fetched in turn, each
 * outcome written before the next fetch begins. A fetch goes through the API client for a share
 * address on an API host, and directly otherwise. The store is free during a fetch, so the write
 * looks the list up again by its id.
 */
#include "engine/refresh/server_list_refresh.hpp"

#include <algorithm>

#include "api/share_list.hpp"
#include "engine/engine.hpp"
#include "engine/reports/usage_reports.hpp"
#include "server_lists/due_lists.hpp"
#include "server_lists/list_fetch.hpp"
#include "store/imported_records.hpp"
#include "store/stored_records.hpp"

namespace zorv::engine {
namespace {

void write_fetch_result(Engine& engine, const server_lists::DueList& due, server_lists::ListResult result) {
  const std::int64_t now = engine.current_time_ms();
  engine.with_store([&](store::StoreState& state) {
    // A list deleted while it was fetched stays deleted: its records must not come back.
    if (store::find_server_list(state.data.server_lists, due.id) == nullptr) return;
    if (!result) {
      // Only an invalid link drops the records; other errors keep them, so an outage does not
      // empty the list.
      if (result.error() == server_lists::ListCode::kInvalidLink) store::remove_list_records(state.data, due.id);
      store::ServerList& list = *store::find_server_list(state.data.server_lists, due.id);
      list.last_error = std::string(server_lists::code_text(result.error()));
      // Failures are stamped too: this is the time of the last attempt, not of the last success.
      list.fetched_at = now;
    } else if (!store::build_imported_records(state.data, engine.vault_key(), due.id, std::move(*result), now)) {
      return;  // a record that cannot be sealed leaves the list as it was
    }
    store::save_store_keeping_changes(state);
  });
}

}  // namespace

asio::awaitable<server_lists::ListResult> fetch_server_list(Engine& engine, std::string url) {
  // Both conditions count: a share path on a foreign host is fetched directly, so the API client
  // never handles its token.
  if (std::optional<std::string> token = api::share_list_token(url); token && engine.api().is_api_host_url(url)) {
    engine.spawn_with_self(run_list_usage_report_task);
    co_return co_await server_lists::fetch_share_list(engine.api(), std::move(*token));
  }
  co_return co_await server_lists::fetch_direct_list(engine.api(), std::move(url));
}

asio::awaitable<void> refresh_server_lists(Engine& engine, bool force) {
  const std::int64_t now = engine.current_time_ms();
  const std::vector<server_lists::DueList> due = engine.with_store([&](const store::StoreState& state) {
    return server_lists::select_due_lists(state.data.server_lists, force, engine.vault_key(), now);
  });
  for (const server_lists::DueList& list : due) {
    std::string url = list.url;
    server_lists::ListResult result = co_await fetch_server_list(engine, std::move(url));
    write_fetch_result(engine, list, std::move(result));
  }
}

}  // namespace zorv::engine
