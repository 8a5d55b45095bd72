// One request on a libcurl easy handle: its options, the header and body callbacks that enforce
// the body limit, and the judgement of how it ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <curl/curl.h>

#include "api/http_client_settings.hpp"
#include "api/http_types.hpp"
#include "callback_awaitable.hpp"

namespace zorv::api {

class CurlTransfer {
 public:
  // Fails (kUnusable) only when libcurl cannot make a handle or refuses an option.
  static Result<std::unique_ptr<CurlTransfer>, TransferFailure> prepare(HttpRequest request,
                                                                        const HttpClientSettings& settings,
                                                                        const TestTlsOptions& tls,
                                                                        Done<HttpOutcome> done);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  CURL* handle() const { return easy_; }
  // Judges the end of the transfer and hands the outcome to the waiting caller.
  void finish(CURLcode code);
  // The client stopped before the transfer ended.
  void abandon();

 private:
  explicit CurlTransfer(HttpRequest request, Done<HttpOutcome> done);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static int on_request_start(void* self, char*, char*, int, int);

  bool take_header_line(std::string_view line);
  bool is_followed_redirect() const;
  // A followed redirect's head was whole and libcurl failed before its next hop started, while
  // still reading that redirect rather than following it.
  bool failed_reading_a_followed_redirect(CURLcode code) const;
  // What libcurl read from the latest status line; 0 before any.
  std::uint16_t response_code() const;
  long redirect_count() const;
  HttpOutcome judge(CURLcode code);

  HttpRequest request_;
  Done<HttpOutcome> done_;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  curl_slist* connect_to_list_ = nullptr;
  char error_text_[CURL_ERROR_SIZE] = {};
  bool follows_redirects_ = false;

  HttpResponse response_;
  bool connected_ = false;  // the current hop is connected (TCP and TLS) and its request under way
  // No request of the transfer is under way: header lines now (a proxy's answer to CONNECT, a
  // followed redirect's chunk trailers) belong to no head.
  bool awaiting_request_ = true;
  bool at_head_start_ = false;  // the next header line is the status line of a head
  // Set from a followed redirect's end of head to the next request: libcurl's count of followed
  // redirects then.
  std::optional<long> redirects_at_followed_head_;
  bool head_complete_ = false;     // the head of the final reply has been read
  bool names_a_location_ = false;  // the current head has a Location libcurl would take
  bool stopped_at_limit_ = false;
  bool stopped_at_head_ = false;
};

}  // namespace zorv::api
