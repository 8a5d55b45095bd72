#include "testing/engine_test_bed.hpp"

#include <unistd.h>

#include <asio/ip/tcp.hpp>

#include <fstream>
#include <stdexcept>
#include <utility>

#include "engine/build_engine.hpp"
#include "store/data_dir.hpp"

namespace zorv::testing {
namespace {

// A loopback port nobody listens on: bound, then released.
std::uint16_t closed_port() {
  asio::io_context io;
  asio::ip::tcp::acceptor probe{io, {asio::ip::address_v4::loopback(), 0}};
  return probe.local_endpoint().port();
}

std::string connect_to_entry(const std::string& host, std::uint16_t port) {
  return host + ":443:127.0.0.1:" + std::to_string(port);
}

store::VaultKey test_vault_key() {
  store::VaultKey key;
  for (std::size_t i = 0; i < key.bytes.size(); ++i) key.bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return key;
}

}  // namespace

EngineTestBed::EngineTestBed()
    : paths_(sys::SystemPaths::under(root_.path())), pki_(root_.path()), files_(root_.path().string()) {
  std::filesystem::create_directories(paths_.os_release.parent_path());
  std::filesystem::create_directories(*paths_.cache_home);
}

EngineTestBed::~EngineTestBed() {
  // An engine that a task still holds may have a transfer in flight, whose completion would post
  // into the pools after they stopped.
  for (const std::weak_ptr<engine::Engine>& made : engines_) {
    if (std::shared_ptr<engine::Engine> engine = made.lock()) engine::stop_http_clients(*engine);
  }
  run_time_.stop();
}

FakeService& EngineTestBed::service(const std::string& host) {
  auto& slot = services_[host];
  if (!slot) slot = std::make_unique<FakeService>(pki_);
  refused_ports_.erase(host);
  return *slot;
}

void EngineTestBed::refuse(const std::string& host) {
  services_.erase(host);
  refused_ports_[host] = closed_port();
}

FakeHelper& EngineTestBed::helper() {
  if (!helper_) helper_ = std::make_unique<FakeHelper>(paths_.helper_socket);
  return *helper_;
}

api::TestTlsOptions EngineTestBed::tls() const {
  api::TestTlsOptions options;
  options.ca_file = pki_.ca_file();
  for (const auto& [host, service] : services_) options.connect_to.push_back(connect_to_entry(host, service->port()));
  for (const auto& [host, port] : refused_ports_) options.connect_to.push_back(connect_to_entry(host, port));
  return options;
}

void EngineTestBed::write_os_release(std::string_view text) {
  std::ofstream out{paths_.os_release, std::ios::binary | std::ios::trunc};
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write the os-release fixture");
}

std::unique_ptr<api::HttpClient> EngineTestBed::make_http_client(const api::HttpClientSettings& settings) {
  auto client = api::HttpClient::create(settings, tls());
  if (!client) throw std::runtime_error("cannot build an HTTP client");
  return std::move(*client);
}

std::unique_ptr<api::ApiClient> EngineTestBed::make_api_client(const std::vector<std::string>& origins,
                                                               const api::HttpClientSettings& settings) {
  auto client = std::make_unique<api::ApiClient>(std::string(kTestDeviceId), make_http_client(settings), clock_,
                                                 paths_.os_release);
  client->set_api_origins(origins);
  return client;
}

std::shared_ptr<engine::Engine> EngineTestBed::make_engine(store::StoreData data) {
  const std::filesystem::path data_dir = root_ / "data" / store::kDataDirName;
  std::filesystem::create_directories(data_dir);
  store::StoreState state;
  state.data = std::move(data);
  state.path = data_dir / store::kStoreFileName;
  auto engine = engine::build_engine(run_time_, clock_,
                                     engine::EngineStart{
                                         .device_id = std::string(kTestDeviceId),
                                         .store = std::move(state),
                                         .vault_key = test_vault_key(),
                                         .paths = paths_,
                                         .apps = {environment_, files_},
                                         .test_tls = tls(),
                                         .latency_probe = {},
                                         .helper_timeouts = helper_timeouts_,
                                         .helper_user_id = ::geteuid(),
                                     });
  if (!engine) throw std::runtime_error("cannot build the engine: " + engine.error());
  engines_.push_back(*engine);
  return std::move(*engine);
}

}  // namespace zorv::testing
