// What the tests of connecting share: a ServiceBed with a physical network in the fixture tree,
// the traffic probes' hosts answering as told, and stored records whose payloads open and map.
#pragma once

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "engine/connect/connect_selection.hpp"
#include "engine/network_link.hpp"
#include "engine/service_test_support.hpp"
#include "store/sealed_payload.hpp"

namespace zorv::engine::testing {

inline constexpr std::string_view kProbeNames[] = {"google_204", "cloudflare_trace", "apple_captive", "youtube"};

// A payload the mapper accepts.
inline nlohmann::json xray_payload(std::string_view host = "203.0.113.7") {
  return {{"transport", "XRAY"},
          {"config",
           {{"server", {{"host", host}, {"port", 443}, {"realityPublicKey", "pk"}}}, {"user", {{"uuid", "u-1"}}}}}};
}

// A catalogue record of `location` sealed under `key`.
inline ConfigRecord managed_record(const store::VaultKey& key, std::string config_id, std::string location,
                                   Protocol protocol = Protocol::kXray,
                                   const nlohmann::json& payload = xray_payload()) {
  ConfigRecord r;
  r.config_id = std::move(config_id);
  r.origin = RecordOrigin::kZorvManaged;
  r.management_policy = ManagementPolicy::kServerManaged;
  r.protocol = protocol;
  r.transport = "XRAY";
  r.location_id = std::move(location);
  r.country_code = "DE";
  r.server_config_id = "sc-" + r.config_id;
  r.revision = 1;
  r.display_name = "Berlin";
  r.payload_format = std::string(store::kCatalogPayloadFormat);
  r.selection_policy = RecordSelectionPolicy::kAuto;
  r.encrypted_payload = *store::seal_config_payload(key, r.config_id, false, r.payload_format, payload);
  return r;
}

// A configuration of the user's own.
inline ConfigRecord user_record(const store::VaultKey& key, std::string config_id,
                                const nlohmann::json& payload = xray_payload()) {
  ConfigRecord r;
  r.config_id = std::move(config_id);
  r.origin = RecordOrigin::kUserImported;
  r.protocol = Protocol::kXray;
  r.transport = "XRAY";
  r.display_name = "My server";
  r.payload_format = std::string(store::kUserPayloadFormat);
  r.encrypted_payload = *store::seal_config_payload(key, r.config_id, true, r.payload_format, payload);
  return r;
}

// A server list on one of the service's own hosts (or not).
inline store::ServerList server_list(std::string id, bool zorv = true) {
  store::ServerList list;
  list.id = std::move(id);
  list.zorv = zorv;
  return list;
}

// Configuration `config_id` of the service's own list "list:1", stored with the list.
inline void store_service_list_config(store::StoreData& data, const store::VaultKey& key, std::string config_id) {
  ConfigRecord r = user_record(key, std::move(config_id));
  r.server_list_id = "list:1";
  data.records.push_back(std::move(r));
  data.server_lists.push_back(server_list("list:1"));
}

// The id the current network's statistics are kept under.
inline std::string profile_id(Engine& engine) { return detect_network_profile(engine.paths(), engine.vault_key())->id; }

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream{path, std::ios::binary} << text;
}

struct ConnectBed : ServiceBed {
  // Without the daemon nothing listens on its socket.
  explicit ConnectBed(bool with_daemon = true) {
    if (with_daemon) bed.helper();
    for (std::string_view name : kProbeNames)
      probe_status[std::string(name)] = name == "google_204" || name == "youtube" ? 204 : 200;
    map_probe("www.gstatic.com", "/generate_204", "google_204");
    map_probe("www.cloudflare.com", "/cdn-cgi/trace", "cloudflare_trace");
    map_probe("www.apple.com", "/library/test/success.html", "apple_captive");
    map_probe("www.youtube.com", "/generate_204", "youtube");
    set_link("up");
  }

  // The default route on `iface` (wwan0 is a mobile network), whose operstate reads `state`.
  void set_link(std::string_view state, std::string_view iface = "eth0") const {
    write_file(bed.paths().proc_net_route,
               "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n" +
                   std::string(iface) + "\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    write_file(bed.paths().sys_class_net / iface / "operstate", std::string(state) + "\n");
  }

  // The probe of `name` fails (a status outside its range) from now on.
  void fail_probe(std::string_view name) {
    std::scoped_lock lock{probe_mutex};
    probe_status[std::string(name)] = 503;
  }

  // How many requests each probe host has had.
  std::size_t probe_requests(std::string_view host) { return bed.service(std::string(host)).request_count(); }

  std::shared_ptr<Engine> engine_with(std::function<void(store::StoreData&, const store::VaultKey&)> fill) {
    auto engine = make_engine_with_account_token();
    engine->with_store([&](store::StoreState& s) { fill(s.data, engine->vault_key()); });
    return engine;
  }

  std::mutex probe_mutex;
  std::map<std::string, std::uint16_t> probe_status;

 private:
  void map_probe(const std::string& host, const std::string& path, std::string name) {
    bed.service(host).on("GET", path, [this, name](const zorv::testing::RecordedRequest&) {
      std::scoped_lock lock{probe_mutex};
      return zorv::testing::FakeReply::with(probe_status[name]);
    });
  }
};

// A connect as the user's tap starts it, run to its end.
inline void connect(ConnectBed& s, Engine& engine) {
  s.bed.run(connect_selection(engine, ConnectTrigger::kUserTap, false));
}

inline ConnectionView view_of(Engine& engine) {
  return engine.with_view([](const ConnectionView& v) { return v; });
}

// The start requests the fake daemon got, parsed.
inline std::vector<nlohmann::json> start_requests(zorv::testing::FakeHelper& helper) {
  std::vector<nlohmann::json> starts;
  for (const std::string& line : helper.request_lines()) {
    nlohmann::json request = nlohmann::json::parse(line);
    if (request.at("cmd") == "start") starts.push_back(std::move(request));
  }
  return starts;
}

inline std::vector<std::string> commands_sent(zorv::testing::FakeHelper& helper) {
  std::vector<std::string> commands;
  for (const std::string& line : helper.request_lines()) commands.push_back(nlohmann::json::parse(line).at("cmd"));
  return commands;
}

}  // namespace zorv::engine::testing
