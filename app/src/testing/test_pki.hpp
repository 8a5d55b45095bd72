// A throw-away certificate authority and one server certificate for every test host, so that
// tests speak real TLS with verification on: the client under test trusts ca_file() through its
// test-only CA option.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zorv::testing {

// The hosts the server certificate names: auth.zorv.test, api.zorv.test, m1…m6.zorv.test,
// p1…p4.zorv.test (probes), dl.zorv.test, lists.zorv.test, the built-in API hosts, and
// *.zorv.test for anything else under that domain, and the fixed hosts of the traffic and site probes.
std::vector<std::string> test_hosts();

class TestPki {
 public:
  // Makes the keys and certificates and writes the CA to <dir>/test-ca.pem. Throws on failure
  // (a broken test set-up, not a case under test).
  explicit TestPki(const std::filesystem::path& dir);

  const std::filesystem::path& ca_file() const { return ca_file_; }
  const std::string& server_certificate_pem() const { return server_certificate_pem_; }
  const std::string& server_key_pem() const { return server_key_pem_; }

 private:
  std::filesystem::path ca_file_;
  std::string server_certificate_pem_;
  std::string server_key_pem_;
};

}  // namespace zorv::testing
