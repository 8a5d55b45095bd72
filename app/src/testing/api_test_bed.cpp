#include "testing/api_test_bed.hpp"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>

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

}  // namespace

ClientTestBed::ClientTestBed() : paths_(sys::SystemPaths::under(root_.path())), pki_(root_.path()) {
  std::filesystem::create_directories(paths_.os_release.parent_path());
}

FakeService& ClientTestBed::service(const std::string& host) {
  auto& slot = services_[host];
  if (!slot) slot = std::make_unique<FakeService>(pki_);
  refused_ports_.erase(host);
  return *slot;
}

void ClientTestBed::refuse(const std::string& host) {
  services_.erase(host);
  refused_ports_[host] = closed_port();
}

api::TestTlsOptions ClientTestBed::tls() const {
  api::TestTlsOptions options;
  options.ca_file = pki_.ca_file();
  for (const auto& [host, service] : services_) options.connect_to.push_back(connect_to_entry(host, service->port()));
  for (const auto& [host, port] : refused_ports_) options.connect_to.push_back(connect_to_entry(host, port));
  return options;
}

void ClientTestBed::write_os_release(std::string_view text) {
  std::ofstream out{paths_.os_release, std::ios::binary | std::ios::trunc};
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write the os-release fixture");
}

std::unique_ptr<api::HttpClient> ClientTestBed::make_http_client(const api::HttpClientSettings& settings) {
  auto client = api::HttpClient::create(settings, tls());
  if (!client) throw std::runtime_error("cannot build an HTTP client");
  return std::move(*client);
}

std::unique_ptr<api::ApiClient> ClientTestBed::make_api_client(const std::vector<std::string>& origins,
                                                               const api::HttpClientSettings& settings) {
  auto client = std::make_unique<api::ApiClient>(std::string(kTestDeviceId), make_http_client(settings), clock(),
                                                 paths_.os_release);
  client->set_api_origins(origins);
  return client;
}

}  // namespace zorv::testing
