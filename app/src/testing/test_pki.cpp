/*
 * Builds a throwaway certificate authority and one server certificate signed by it, with new keys
 * for every TestPki. The server's certificate and key stay in memory as PEM for a TLS server to
 * load, while the CA certificate goes to a file for clients to trust. The CA must be made first,
 * since the server certificate takes its issuer name, key identifier and signature from it. Any
 * failed check throws, so a constructed TestPki is complete.
 */
#include "testing/test_pki.hpp"

#include <fstream>
#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "zorv/deployment.hpp"

namespace zorv::testing {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Thirty days, counted from the moment the certificate is made.
constexpr long kValiditySeconds = 30L * 24 * 3600;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

KeyPtr make_key() {
  KeyPtr key{EVP_EC_gen("P-256"), EVP_PKEY_free};
  require(key != nullptr, "key generation failed");
  return key;
}

void add_extension(X509* cert, X509V3_CTX* context, int nid, const std::string& value) {
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value.c_str());
  require(extension != nullptr, "bad extension");
  // X509_add_ext stores a copy, so the extension is still owned here. It is freed before the check
  // so that a throw does not leak it.
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  require(added, "cannot add extension");
}

// `issuer` null makes a self-signed CA.
CertPtr make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial,
                         const std::vector<std::string>& dns_names) {
  CertPtr cert{X509_new(), X509_free};
  require(cert != nullptr, "X509_new failed");
  X509* x = cert.get();
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  // Starting an hour in the past tolerates small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), kValiditySeconds);
  // The key has to be in place before the extensions, because the subject key identifier is a hash
  // of it.
  require(X509_set_pubkey(x, key) == 1, "cannot set the public key");
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(x, issuer != nullptr ? X509_get_subject_name(issuer) : name);

  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context tells the extension code whose keys to use. For the server certificate, the
  // authority key identifier is taken from the issuer's subject key identifier, which the CA
  // received when it passed through this function.
  X509V3_set_ctx(&context, issuer != nullptr ? issuer : x, x, nullptr, nullptr, 0);
  add_extension(x, &context, NID_subject_key_identifier, "hash");
  if (issuer == nullptr) {
    add_extension(x, &context, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(x, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(x, &context, NID_authority_key_identifier, "keyid:always");
    add_extension(x, &context, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(x, &context, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_extension(x, &context, NID_ext_key_usage, "serverAuth");
    std::string names = "IP:127.0.0.1";
    for (const std::string& host : dns_names) names += ",DNS:" + host;
    add_extension(x, &context, NID_subject_alt_name, names);
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  // Without an issuer key the certificate is signed with its own.
  require(X509_sign(x, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signing failed");
  return cert;
}

// Runs a PEM writer that returns 1 on success against a memory BIO. The bytes belong to the BIO,
// so they are copied into the string before it is freed.
template <class Write>
std::string to_pem(Write write) {
  BioPtr bio{BIO_new(BIO_s_mem()), BIO_free};
  require(bio != nullptr && write(bio.get()) == 1, "PEM writing failed");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

// The names the server certificate is valid for. A test that reaches a local server under another
// host name needs that name here, or host name verification fails.
std::vector<std::string> test_hosts() {
  std::vector<std::string> hosts{"auth.zorv.test",
                                 "api.zorv.test",
                                 "dl.zorv.test",
                                 "lists.zorv.test",
                                 "*.zorv.test",
                                 std::string(deployment::kApiHostPrimary),
                                 std::string(deployment::kApiHostSecondary)};
  for (int i = 1; i <= 6; ++i) hosts.push_back("m" + std::to_string(i) + ".zorv.test");
  for (int i = 1; i <= 4; ++i) hosts.push_back("p" + std::to_string(i) + ".zorv.test");
  // The traffic and site probes' fixed hosts, so probes can be answered by local stand-ins.
  for (const char* host : {"www.gstatic.com", "www.cloudflare.com", "www.apple.com", "www.youtube.com",
                           "web.whatsapp.com", "www.roblox.com", "www.instagram.com"}) {
    hosts.emplace_back(host);
  }
  return hosts;
}

TestPki::TestPki(const std::filesystem::path& dir) : ca_file_(dir / "test-ca.pem") {
  // The CA key is local to the constructor and is not written out, so nothing more can be signed
  // by this CA afterwards.
  KeyPtr ca_key = make_key();
  CertPtr ca = make_certificate(ca_key.get(), "Zorv Test CA", nullptr, nullptr, 1, {});
  KeyPtr server_key = make_key();
  CertPtr server = make_certificate(server_key.get(), "zorv.test", ca.get(), ca_key.get(), 2, test_hosts());

  server_certificate_pem_ = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
  server_key_pem_ = to_pem(
      [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  // The directory must already exist, since opening a file stream does not create it.
  std::ofstream out{ca_file_, std::ios::binary};
  out << to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
  // Flushing before the check brings out write errors that buffering would otherwise hide until
  // the stream is destroyed.
  require(static_cast<bool>(out.flush()), "cannot write the CA file");
}

}  // namespace zorv::testing
