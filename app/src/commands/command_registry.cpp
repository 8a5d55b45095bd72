/*
 * Ties each command name to its body in one constant array and looks names up in it.
 * CommandSurface::dispatch calls find_command, then branches on the variant alternative the row
 * holds, so the wrapper written in a row decides whether the body runs on the calling thread or as
 * a task. A body whose signature does not fit its wrapper fails to compile. Both functions hand
 * out access to the same static array, which nothing writes to, so the results outlive any one
 * invocation.
 */
#include "commands/command_registry.hpp"

#include "commands/account_commands.hpp"
#include "commands/connection_commands.hpp"
#include "commands/import_commands.hpp"
#include "commands/install_helper_command.hpp"
#include "commands/latency_command.hpp"
#include "commands/link_commands.hpp"
#include "commands/refresh_commands.hpp"
#include "commands/server_list_commands.hpp"
#include "commands/split_commands.hpp"
#include "commands/state_commands.hpp"
#include "commands/support_commands.hpp"
#include "commands/telegram_commands.hpp"

namespace zorv::commands {
namespace {

// Inline bodies block the window: only the ones that are quick (or must answer before anything
// else, like launch_argument) run there.
const CommandEntry kCommands[] = {
    {"get_state", InlineHandler{run_get_state}},
    {"dismiss_prompt", InlineHandler{run_dismiss_prompt}},
    {"device_id", InlineHandler{run_device_id}},
    {"launch_argument", InlineHandler{run_launch_argument}},
    {"open_url", InlineHandler{run_open_url}},
    {"open_support_link", InlineHandler{run_open_support_link}},
    {"renewal_support_urls", InlineHandler{run_renewal_support_urls}},
    {"parse_import", InlineHandler{run_parse_import}},
    {"connect", SpawnedHandler{run_connect}},
    {"disconnect", SpawnedHandler{run_disconnect}},
    {"select", SpawnedHandler{run_select}},
    {"sync_catalog", SpawnedHandler{run_sync_catalog}},
    {"refresh_if_stale", SpawnedHandler{run_refresh_if_stale}},
    {"refresh_subscription", SpawnedHandler{run_refresh_subscription}},
    {"refresh_locations", SpawnedHandler{run_refresh_locations}},
    {"telegram_proxies", SpawnedHandler{run_telegram_proxies}},
    {"save_import", SpawnedHandler{run_save_import}},
    {"delete_imported", SpawnedHandler{run_delete_imported}},
    {"add_server_list", SpawnedHandler{run_add_server_list}},
    {"delete_server_list", SpawnedHandler{run_delete_server_list}},
    {"installed_apps", SpawnedHandler{run_installed_apps}},
    {"add_split_apps", SpawnedHandler{run_add_split_apps}},
    {"remove_split_app", SpawnedHandler{run_remove_split_app}},
    {"set_split_enabled", SpawnedHandler{run_set_split_enabled}},
    {"answer_split_recommendation", SpawnedHandler{run_answer_split_recommendation}},
    {"redeem_code", SpawnedHandler{run_redeem_code}},
    {"renewal_urls", SpawnedHandler{run_renewal_urls}},
    {"referral_summary", SpawnedHandler{run_referral_summary}},
    {"support_messages", SpawnedHandler{run_support_messages}},
    {"support_send", SpawnedHandler{run_support_send}},
    {"support_mark_read", SpawnedHandler{run_support_mark_read}},
    {"probe_latency", SpawnedHandler{run_probe_latency}},
    {"install_helper", SpawnedHandler{run_install_helper}},
};

}  // namespace

// The span refers to the array in place, in the order written; it copies no row.
std::span<const CommandEntry> command_table() { return kCommands; }

// The first row with an equal name wins, so names must stay unique: a later duplicate would never
// be reached.
const CommandEntry* find_command(std::string_view name) {
  for (const CommandEntry& entry : kCommands) {
    // The loop variable is a reference, so this is the address of the row in the array and stays
    // valid after the return.
    if (entry.name == name) return &entry;
  }
  // dispatch turns this null into false without calling the reply, which leaves the answer to its
  // caller.
  return nullptr;
}

}  // namespace zorv::commands
