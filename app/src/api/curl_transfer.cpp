#include "api/curl_transfer.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "decimal.hpp"
#include "text.hpp"

namespace zorv::api {
namespace {

constexpr std::string_view kHeaderBlanks = " \t\r\n";

std::string_view trim_blanks(std::string_view s) {
  const auto first = s.find_first_not_of(kHeaderBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kHeaderBlanks);
  return s.substr(first, last - first + 1);
}

// A value with CR, LF or NUL would end the header early and start another: such a request is
// refused instead of sent.
bool is_safe_header_text(std::string_view s) { return s.find_first_of(std::string_view{"\r\n\0", 3}) == s.npos; }

// Content-Length: digits only, any count, within 64 bits.
constexpr DecimalRule kContentLength{.plus_sign = false, .leading_zeros = true, .max_digits = 0, .max = UINT64_MAX};

std::optional<std::uint64_t> parse_content_length(std::string_view text) { return parse_decimal(text, kContentLength); }

// libcurl's own reading of a head, which decides where it goes next: a head ends at a line whose
// first byte is CR or LF, whatever follows on it (a line of blanks is a header).
bool ends_a_head(std::string_view line) { return line.front() == '\r' || line.front() == '\n'; }

// libcurl takes a redirect's target from a line that begins "Location:" (no blank before the
// colon, any letter case) when its value holds more than C's white space.
bool names_a_location(std::string_view line) {
  constexpr std::string_view kPrefix = "location:";
  return text::starts_with_ascii_ci(line, kPrefix) &&
         line.substr(kPrefix.size()).find_first_not_of(" \t\n\v\f\r") != line.npos;
}

// Faults of the request or of the client itself rather than of the connection or the peer.
bool is_unusable(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_TOO_MANY_REDIRECTS:
      return true;
    default:
      return false;
  }
}

TransferFailure unusable(std::string detail) { return {TransferFailureKind::kUnusable, std::move(detail)}; }

}  // namespace

CurlTransfer::CurlTransfer(HttpRequest request, Done<HttpOutcome> done)
    : request_(std::move(request)), done_(std::move(done)) {}

CurlTransfer::~CurlTransfer() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  curl_slist_free_all(header_list_);
  curl_slist_free_all(connect_to_list_);
}

Result<std::unique_ptr<CurlTransfer>, TransferFailure> CurlTransfer::prepare(HttpRequest request,
                                                                             const HttpClientSettings& settings,
                                                                             const TestTlsOptions& tls,
                                                                             Done<HttpOutcome> done) {
  for (const auto& [name, value] : request.headers) {
    if (!is_safe_header_text(name) || !is_safe_header_text(value)) return unusable("header holds a line break");
  }
  std::unique_ptr<CurlTransfer> t{new CurlTransfer(std::move(request), std::move(done))};
  t->easy_ = curl_easy_init();
  if (t->easy_ == nullptr) return unusable("cannot create a transfer");
  CURL* easy = t->easy_;
  const HttpRequest& req = t->request_;

  bool ok = true;
  auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
  auto append = [&ok](curl_slist*& list, const std::string& line) {
    curl_slist* grown = ok ? curl_slist_append(list, line.c_str()) : nullptr;
    ok = grown != nullptr;
    if (ok) list = grown;
  };

  set(CURLOPT_URL, req.url.c_str());
  // Addresses come from replies and stored lists: no other scheme may reach libcurl's handlers.
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_PRIVATE, static_cast<void*>(t.get()));
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, t->error_text_);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.value_or(settings.overall_timeout).count()));
  if (settings.user_agent) set(CURLOPT_USERAGENT, std::string(*settings.user_agent).c_str());

  t->follows_redirects_ = req.redirects.value_or(settings.redirects) == RedirectPolicy::kFollowHttps;
  if (t->follows_redirects_) {
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  } else {
    set(CURLOPT_FOLLOWLOCATION, 0L);
  }

  if (tls.ca_file) set(CURLOPT_CAINFO, tls.ca_file->c_str());
  for (const std::string& entry : tls.connect_to) append(t->connect_to_list_, entry);
  if (t->connect_to_list_ != nullptr) set(CURLOPT_CONNECT_TO, t->connect_to_list_);

  bool has_content_type = false;
  for (const auto& [name, value] : req.headers) {
    append(t->header_list_, value.empty() ? name + ";" : name + ": " + value);
    has_content_type = has_content_type || text::equals_ascii_ci(name, "content-type");
  }
  // libcurl would add "Expect: 100-continue" to larger bodies and a form content type to a POST
  // without one; the service expects neither.
  append(t->header_list_, "Expect:");
  if (req.method == HttpMethod::kPost) {
    if (!has_content_type) append(t->header_list_, "Content-Type:");
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body ? req.body->size() : 0));
    set(CURLOPT_POSTFIELDS, req.body ? req.body->data() : "");
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  set(CURLOPT_HTTPHEADER, t->header_list_);

  set(CURLOPT_HEADERFUNCTION, &CurlTransfer::on_header);
  set(CURLOPT_HEADERDATA, static_cast<void*>(t.get()));
  set(CURLOPT_WRITEFUNCTION, &CurlTransfer::on_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(t.get()));
  set(CURLOPT_PREREQFUNCTION, &CurlTransfer::on_request_start);
  set(CURLOPT_PREREQDATA, static_cast<void*>(t.get()));

  if (!ok) return unusable("the transfer's options were refused");
  return t;
}

std::size_t CurlTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  const std::size_t bytes = size * count;
  return static_cast<CurlTransfer*>(self)->take_header_line({data, bytes}) ? bytes : 0;
}

std::size_t CurlTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<CurlTransfer*>(self);
  // A head-only request has no body limit, so it must never read one: the final head already
  // ended the transfer, and bytes here came before any final head (after a 101 that switched to
  // nothing, libcurl reads the rest of the stream as a body): the transfer fails.
  if (t->request_.head_only) return 0;
  const std::size_t bytes = size * count;
  t->response_.body.append(data, bytes);
  if (t->request_.max_body_bytes && t->response_.body.size() > *t->request_.max_body_bytes) {
    t->response_.body_too_large = true;
    t->stopped_at_limit_ = true;
    return 0;  // ends the transfer
  }
  return bytes;
}

// libcurl calls it once the connection is up, right before it sends each request of the
// transfer: the first and every followed redirect's. Only here does a new head begin.
int CurlTransfer::on_request_start(void* self, char*, char*, int, int) {
  auto* t = static_cast<CurlTransfer*>(self);
  t->connected_ = true;
  t->awaiting_request_ = false;
  t->at_head_start_ = true;
  t->redirects_at_followed_head_.reset();
  return CURL_PREREQFUNC_OK;
}

bool CurlTransfer::take_header_line(std::string_view line) {
  // Trailers after a chunked body are not headers of the reply, nor, after a followed redirect,
  // the status line of the next one.
  if (head_complete_ || awaiting_request_) return true;
  // Only the first line of a head is its status line, as libcurl reads it too: a header line that
  // merely begins with "HTTP/" is one more header of the head it is in, and must neither change
  // the status nor keep the head from ending.
  if (at_head_start_) {  // the status line of a reply (the first, one after an interim head or a redirect)
    at_head_start_ = false;
    response_.headers.clear();
    names_a_location_ = false;
    return true;
  }
  if (line.empty()) return true;  // libcurl hands over whole lines, each with its LF
  if (ends_a_head(line)) {
    // The status as libcurl read it: a status line it accepts may have blanks or signs a reader of
    // its own would refuse.
    response_.status = response_code();
    // An interim head: the next line starts another head (but after a 101 that switched to
    // nothing, libcurl reads the rest of the stream as a body).
    if (response_.status / 100 == 1) {
      at_head_start_ = true;
      return true;
    }
    if (is_followed_redirect()) {
      connected_ = false;  // the next hop connects anew
      awaiting_request_ = true;
      redirects_at_followed_head_ = redirect_count();
      return true;
    }
    head_complete_ = true;
    if (request_.head_only) {
      stopped_at_head_ = true;
      return false;  // ends the transfer; judge() takes the deliberate stop for the reply
    }
    const auto& limit = request_.max_body_bytes;
    if (limit && !find_header(response_.headers, "transfer-encoding")) {
      const auto announced = find_header(response_.headers, "content-length");
      const auto length = announced ? parse_content_length(*announced) : std::nullopt;
      if (length && *length > *limit) {
        response_.body_too_large = true;
        stopped_at_limit_ = true;
        return false;  // ends the transfer before any of the body is read
      }
    }
    return true;
  }
  names_a_location_ = names_a_location_ || names_a_location(line);
  if (line.front() == ' ' || line.front() == '\t') return true;  // obsolete line folding: ignored
  const auto colon = line.find(':');
  if (colon == line.npos) return true;
  response_.headers.emplace_back(std::string(trim_blanks(line.substr(0, colon))),
                                 std::string(trim_blanks(line.substr(colon + 1))));
  return true;
}

// Exactly the heads libcurl follows: a 3xx of any code, 304 and 306 too, with a Location it takes.
bool CurlTransfer::is_followed_redirect() const {
  return follows_redirects_ && response_.status / 100 == 3 && names_a_location_;
}

// libcurl counts a redirect as followed only once the redirect's reply has been read to its end;
// too many redirects it refuses without counting.
bool CurlTransfer::failed_reading_a_followed_redirect(CURLcode code) const {
  return redirects_at_followed_head_ && code != CURLE_TOO_MANY_REDIRECTS &&
         redirect_count() == *redirects_at_followed_head_;
}

std::uint16_t CurlTransfer::response_code() const {
  long code = 0;
  if (curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code < 0 || code > UINT16_MAX) return 0;
  return static_cast<std::uint16_t>(code);
}

long CurlTransfer::redirect_count() const {
  long count = 0;
  return curl_easy_getinfo(easy_, CURLINFO_REDIRECT_COUNT, &count) == CURLE_OK ? count : 0;
}

HttpOutcome CurlTransfer::judge(CURLcode code) {
  if (code == CURLE_OK || stopped_at_limit_ || stopped_at_head_) {
    response_.status = response_code();
    return std::move(response_);
  }
  std::string detail = error_text_[0] != '\0' ? std::string(error_text_) : std::string(curl_easy_strerror(code));
  // After a whole head the reply is there, whatever libcurl then refused (a malformed trailer
  // included): only the reading of its rest failed. A followed redirect's status stays the one
  // its head ended with.
  if (head_complete_ || failed_reading_a_followed_redirect(code)) {
    if (head_complete_) response_.status = response_code();
    response_.body_error = std::move(detail);
    return std::move(response_);
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // libcurl's connect limit covers the TLS handshake too, so a stalled handshake is a
    // connection attempt that ran out of time.
    return TransferFailure{connected_ ? TransferFailureKind::kTimeout : TransferFailureKind::kConnectTimeout,
                           std::move(detail)};
  }
  // Once the request is on its way, even the codes libcurl gives its own faults come from the
  // peer's answer (an HTTP/1.2 or HTTP/0.9 reply, a header line past libcurl's limit).
  if (connected_) return TransferFailure{TransferFailureKind::kSendFailed, std::move(detail)};
  if (is_unusable(code)) return unusable(std::move(detail));
  return TransferFailure{TransferFailureKind::kNoConnection, std::move(detail)};
}

void CurlTransfer::finish(CURLcode code) {
  Done<HttpOutcome> done = std::move(done_);
  done(judge(code));
}

void CurlTransfer::abandon() {
  Done<HttpOutcome> done = std::move(done_);
  done(unusable("the HTTP client stopped"));
}

}  // namespace zorv::api
