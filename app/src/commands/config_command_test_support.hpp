// A command bed for the import and server-list commands: the primary API host is a FakeService that
// answers the country look-up, the secondary one is refused, so the background refresh stays on
// loopback. Fixtures name their servers by address: the refresh resolves names with the system's
// resolver.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "api/api_test_support.hpp"
#include "commands/testing/command_test_bed.hpp"
#include "engine/engine.hpp"
#include "engine/refresh/ip_countries_refresh.hpp"
#include "fd_io.hpp"
#include "store/store_data.hpp"
#include "testing/wait_until.hpp"

namespace zorv::commands::testing {

inline constexpr std::string_view kOpenvpnByAddress =
    "client\ndev tun\nremote 198.51.100.7 1194 udp\nauth-user-pass\n"
    "<ca>\n-----BEGIN CERTIFICATE-----\nMIIBca\n-----END CERTIFICATE-----\n</ca>\n";

struct ConfigCommandBed {
  testing::CommandTestBed bed;
  zorv::testing::FakeService& api;

  ConfigCommandBed() : api(bed.engine_bed().service(api::testing::kPrimaryHost)) {
    bed.engine_bed().refuse(api::testing::kSecondaryHost);
    api.on("POST", std::string(engine::kIpCountriesPath),
           zorv::testing::FakeReply::with(200, R"({"ok":true,"countries":["nl"]})"));
  }

  store::StoreData stored() {
    return bed.engine().with_store([](const store::StoreState& s) { return s.data; });
  }
  std::string store_file_text() {
    const auto path = bed.engine().with_store([](const store::StoreState& s) { return s.path; });
    return read_file(path).value();
  }
  // Until the background refresh wrote a country into the first record (the command does not
  // wait for it).
  bool wait_for_country() {
    return zorv::testing::wait_until(
        [&] {
          const store::StoreData data = stored();
          return !data.records.empty() && data.records[0].country_code.has_value();
        },
        std::chrono::seconds{5});
  }
};

}  // namespace zorv::commands::testing
