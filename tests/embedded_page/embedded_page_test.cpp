// The table compiled into zorv-vpn: every file decodes, the document carries the policy with the
// hash of the very script that is served, and paths match exactly.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include "startup/content_policy.hpp"
#include "startup/page_response.hpp"

namespace zorv::startup {
namespace {

// Builds a hash source in the form the policy text uses. The digest of 32 bytes encodes to 44
// base64 characters, so with the 8 of 'sha256- in front and the closing quote the result is 53
// long. EVP_EncodeBlock also writes a terminating zero, which lets the buffer be read as a C
// string.
std::string quoted_sha256_base64(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
  unsigned char text[64] = {};
  EVP_EncodeBlock(text, digest, static_cast<int>(size));
  return "'sha256-" + std::string{reinterpret_cast<char*>(text)} + "'";
}

TEST(EmbeddedPage, DocumentPolicyHoldsTheServedScriptsHash) {
  const EmbeddedPage& page = embedded_page();
  const std::string policy = content_security_policy(page.script_hashes);
  std::vector<std::string> served_script_hashes;
  for (const EmbeddedFile& file : page.files) {
    SCOPED_TRACE(std::string{file.path});
    const PageResponse response = page_response(page, file.path, policy);
    ASSERT_EQ(response.status, 200);
    EXPECT_NE(response.content_type, "application/octet-stream");
    EXPECT_EQ(response.content_security_policy.has_value(), file.path == "/index.html");
    if (file.path.ends_with(".js")) served_script_hashes.push_back(quoted_sha256_base64(response.body));
  }
  // Without this stop, a table with no script would leave the loop below nothing to check and the
  // test would pass.
  ASSERT_FALSE(served_script_hashes.empty());
  // The search below only finds hashes that are present; the equal counts catch a surplus one in
  // the table.
  ASSERT_EQ(page.script_hashes.size(), served_script_hashes.size());
  for (const std::string& hash : served_script_hashes) {
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_NE(policy.find("script-src 'self' "), std::string::npos);
    EXPECT_NE(policy.find(hash), std::string::npos) << policy;
  }
  const PageResponse document = page_response(page, "/index.html", policy);
  EXPECT_EQ(document.content_type, "text/html");
  EXPECT_EQ(document.content_security_policy, policy);
  EXPECT_NE(document.body.find("type=\"module\""), std::string::npos);
  EXPECT_NE(document.body.find("crossorigin"), std::string::npos);
}

TEST(EmbeddedPage, PathsMatchExactly) {
  const EmbeddedPage& page = embedded_page();
  // Each path is a near miss of a served one: no default document for a directory, no added slash,
  // no case folding, no trimming, no dot segments resolved.
  for (const char* path : {"/", "index.html", "/INDEX.html", "/index.html/", "/./index.html", "/assets/"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(page_response(page, path, "").status, 404);
  }
}

}  // namespace
}  // namespace zorv::startup
