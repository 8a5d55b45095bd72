/*
 * Turns a filled StateSnapshot into the text of one JSON object. serialize_state_snapshot owns the
 * single writer and lends it by reference to the helpers, each of which emits exactly one value at
 * the writer's current place; the caller must therefore write the key just before. Optional fields
 * go through the write overloads, which choose between null and the text or number call. Members
 * come out in the order of the statements, and the golden tests compare the whole text, so moving
 * a line changes the result.
 */
#include <optional>
#include <string_view>

#include "engine/snapshot/state_snapshot.hpp"
#include "json/ordered_json_writer.hpp"

namespace zorv::engine {
namespace {

using zorv::json::OrderedJsonWriter;

// An absent string gives null while a present but empty one is still written as text, so the two
// stay distinct in the output.
void write(OrderedJsonWriter& w, const std::optional<std::string>& value) {
  if (value) {
    w.text(*value);
  } else {
    w.null();
  }
}

// Signedness picks the number call at compile time: an optional std::int64_t such as expires_at
// takes the integer branch. The overloads for strings and Protocol are not templates and win for
// their own types; any other optional lands here, so an optional bool would take the unsigned
// branch.
template <class Integer>
void write(OrderedJsonWriter& w, const std::optional<Integer>& value) {
  if (!value) {
    w.null();
  } else if constexpr (std::is_signed_v<Integer>) {
    w.integer(*value);
  } else {
    w.unsigned_integer(*value);
  }
}

void write(OrderedJsonWriter& w, const std::optional<Protocol>& value) {
  if (value) {
    w.text(protocol_name(*value));
  } else {
    w.null();
  }
}

void write_texts(OrderedJsonWriter& w, const std::vector<std::string>& texts) {
  w.begin_array();
  for (const std::string& t : texts) w.text(t);
  w.end_array();
}

// Every key is written in each connection state, with null for what is absent. Only the status is
// read as a plain value.
void write_connection(OrderedJsonWriter& w, const ConnectionView& c) {
  w.begin_object();
  w.key("status");
  w.text(to_text(c.status));
  w.key("configId");
  write(w, c.config_id);
  w.key("locationId");
  write(w, c.location_id);
  w.key("name");
  write(w, c.name);
  w.key("protocol");
  write(w, c.protocol);
  w.key("connectedAt");
  write(w, c.connected_at);
  w.key("errorCode");
  write(w, c.error_code);
  w.key("error");
  write(w, c.error);
  w.key("rxBytes");
  write(w, c.rx_bytes);
  w.key("txBytes");
  write(w, c.tx_bytes);
  w.key("countryCode");
  write(w, c.country_code);
  w.end_object();
}

// The caller has already written the key, so the early return must still leave a value behind it:
// null, not an empty object.
void write_prompt(OrderedJsonWriter& w, const std::optional<ConnectPrompt>& prompt) {
  if (!prompt) {
    w.null();
    return;
  }
  w.begin_object();
  w.key("kind");
  w.text(prompt->kind);
  w.key("locationId");
  w.text(prompt->location_id);
  w.key("locationName");
  w.text(prompt->location_name);
  w.end_object();
}

void write_location(OrderedJsonWriter& w, const LocationView& v) {
  w.begin_object();
  w.key("id");
  w.text(v.id);
  w.key("name");
  w.text(v.name);
  w.key("countryCode");
  write(w, v.country_code);
  w.key("city");
  // A constant null: no field of the view is read for it, but the golden text expects the key.
  w.null();
  w.key("protocols");
  w.begin_array();
  // The elements are enum values that need protocol_name first, so write_texts does not fit; the
  // vector's order is kept.
  for (Protocol p : v.protocols) w.text(protocol_name(p));
  w.end_array();
  w.key("available");
  w.boolean(v.available);
  w.key("disabledByServer");
  w.boolean(v.disabled_by_server);
  w.key("tier");
  write(w, v.tier);
  w.key("latencyMs");
  write(w, v.latency_ms);
  w.key("address");
  write(w, v.address);
  w.key("backgroundDay");
  write(w, v.background_day);
  w.key("backgroundNight");
  write(w, v.background_night);
  w.key("servers");
  w.unsigned_integer(v.servers);
  w.key("optimal");
  w.boolean(v.optimal);
  w.key("hosts");
  write_texts(w, v.hosts);
  w.end_object();
}

void write_imported(OrderedJsonWriter& w, const ImportedView& v) {
  w.begin_object();
  w.key("id");
  w.text(v.id);
  w.key("name");
  w.text(v.name);
  w.key("protocol");
  w.text(protocol_name(v.protocol));
  w.key("endpoint");
  write(w, v.endpoint);
  w.key("countryCode");
  write(w, v.country_code);
  w.key("listId");
  write(w, v.list_id);
  w.key("tier");
  write(w, v.tier);
  w.end_object();
}

void write_server_list(OrderedJsonWriter& w, const ServerListView& v) {
  w.begin_object();
  w.key("id");
  w.text(v.id);
  w.key("title");
  write(w, v.title);
  w.key("zorv");
  w.boolean(v.zorv);
  w.key("expiresAt");
  write(w, v.expires_at);
  w.key("fetchedAt");
  write(w, v.fetched_at);
  w.key("error");
  write(w, v.error);
  w.key("skipped");
  w.unsigned_integer(v.skipped);
  w.end_object();
}

// Writer is deduced from the function passed in, so it must have a single meaning by name:
// write_location works, while the overloaded write could not be deduced. An empty vector gives [].
template <class T, class Writer>
void write_array(OrderedJsonWriter& w, const std::vector<T>& items, Writer write_one) {
  w.begin_array();
  for (const T& item : items) write_one(w, item);
  w.end_array();
}

}  // namespace

std::string serialize_state_snapshot(const StateSnapshot& s) {
  OrderedJsonWriter w;
  w.begin_object();
  w.key("appVersion");
  w.text(s.app_version);
  w.key("deviceShort");
  w.text(s.device_short);
  w.key("connection");
  write_connection(w, s.connection);
  w.key("prompt");
  write_prompt(w, s.prompt);
  w.key("selection");
  // The shape of this value follows the selection's mode: an automatic one is {"mode":"auto"}, and
  // a location adds its id.
  store::serialize_selection(w, s.selection);
  w.key("locations");
  write_array(w, s.locations, write_location);
  w.key("imported");
  write_array(w, s.imported, write_imported);
  w.key("serverLists");
  write_array(w, s.server_lists, write_server_list);
  w.key("plan");
  write(w, s.plan);
  w.key("subscriptionEndsAt");
  write(w, s.subscription_ends_at);
  w.key("accessDenied");
  w.boolean(s.access_denied);
  w.key("catalogSyncedAt");
  write(w, s.catalog_synced_at);
  w.key("sync");
  w.begin_object();
  w.key("running");
  w.boolean(s.sync.running);
  w.key("error");
  write(w, s.sync.error);
  w.end_object();
  w.key("helperAvailable");
  w.boolean(s.helper_available);
  w.key("helperOutdated");
  w.boolean(s.helper_outdated);
  w.key("appimage");
  w.boolean(s.appimage);
  w.key("keyStorage");
  w.text(s.key_storage);
  w.key("split");
  w.begin_object();
  w.key("enabled");
  w.boolean(s.split.enabled);
  w.key("apps");
  store::serialize_app_entries(w, s.split.apps);
  w.key("recommendation");
  store::serialize_app_entries(w, s.split.recommendation);
  w.end_object();
  w.key("supportUnread");
  w.unsigned_integer(s.support_unread);
  w.key("usageToday");
  w.unsigned_integer(s.usage_today);
  w.key("online");
  w.boolean(s.online);
  w.key("selectionGroup");
  write(w, s.selection_group);
  w.end_object();
  // The text is taken only after the outermost object is closed; the writer is local, so no state
  // passes from one call to the next.
  return w.take();
}

}  // namespace zorv::engine
