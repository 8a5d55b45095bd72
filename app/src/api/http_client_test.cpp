#include "api/http_client.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/api_test_bed.hpp"
#include "testing/tcp_listener.hpp"

namespace zorv::api {
namespace {

using namespace std::chrono_literals;
using zorv::testing::ApiTestBed;
using zorv::testing::FakeReply;

constexpr std::size_t kLimit = 524288;
// libcurl hands the body over in pieces of at most this size.
constexpr std::size_t kLargestPiece = 16384;

// Short limits, so that the time-out cases take a fraction of a second.
constexpr HttpClientSettings kQuickSettings{"quick client", 400ms, 2s, std::nullopt, RedirectPolicy::kNever};

HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

TEST(HttpClient, SecondRequestToAHostReusesTheConnection) {
  ApiTestBed bed;
  auto& service = bed.service("api.zorv.test");
  service.on("GET", "/a", FakeReply::with(200, "one"));
  service.on("GET", "/b", FakeReply::with(200, "two"));
  auto client = bed.make_http_client(kApiClientSettings);

  auto first = bed.run(client->send(get("https://api.zorv.test/a")));
  auto second = bed.run(client->send(get("https://api.zorv.test/b")));

  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->body, "one");
  EXPECT_EQ(second->body, "two");
  EXPECT_EQ(service.handshake_count(), 1u);
  EXPECT_EQ(service.connection_count(), 1u);
}

TEST(HttpClient, SendsTheUserAgentOnlyWhereTheClientHasOne) {
  ApiTestBed bed;
  auto& service = bed.service("api.zorv.test");
  service.on("GET", "/", FakeReply::with(204));
  auto api = bed.make_http_client(kApiClientSettings);
  auto probe = bed.make_http_client(kProbeClientSettings);

  ASSERT_TRUE(bed.run(api->send(get("https://api.zorv.test/"))));
  ASSERT_TRUE(bed.run(probe->send(get("https://api.zorv.test/"))));

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("user-agent"), "ZorvVPN-Linux/0.3.0");
  EXPECT_EQ(requests[1].header("user-agent"), std::nullopt);
}

TEST(HttpClient, FailuresWithoutAReplyAreToldApartByWhereTheyStopped) {
  struct Case {
    const char* name;
    void (*arrange)(ApiTestBed&);
    TransferFailureKind want;
  };
  const Case cases[] = {
      {"refused", [](ApiTestBed& bed) { bed.refuse("api.zorv.test"); }, TransferFailureKind::kNoConnection},
      {"TLS handshake stalls", [](ApiTestBed& bed) { bed.service("api.zorv.test").stall_tls_handshakes(true); },
       TransferFailureKind::kConnectTimeout},
      {"reply stalls",
       [](ApiTestBed& bed) {
         FakeReply slow = FakeReply::with(200);
         slow.delay = 5s;
         bed.service("api.zorv.test").on("GET", "/", slow);
       },
       TransferFailureKind::kTimeout},
      {"closed without a reply",
       [](ApiTestBed& bed) {
         FakeReply closed;
         closed.close_without_reply = true;
         bed.service("api.zorv.test").on("GET", "/", closed);
       },
       TransferFailureKind::kSendFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestBed bed;
    c.arrange(bed);
    auto client = bed.make_http_client(kQuickSettings);
    auto outcome = bed.run(client->send(get("https://api.zorv.test/")));
    if (outcome) {
      ADD_FAILURE() << "a reply with status " << outcome->status;
      continue;
    }
    EXPECT_EQ(outcome.error().kind, c.want) << outcome.error().detail;
  }
}

TEST(HttpClient, StallOnAReusedConnectionIsATransferTimeout) {
  ApiTestBed bed;
  auto& service = bed.service("api.zorv.test");
  service.on("GET", "/fast", FakeReply::with(200));
  FakeReply slow = FakeReply::with(200);
  slow.delay = 5s;
  service.on("GET", "/slow", slow);
  auto client = bed.make_http_client(kQuickSettings);

  ASSERT_TRUE(bed.run(client->send(get("https://api.zorv.test/fast"))));
  auto outcome = bed.run(client->send(get("https://api.zorv.test/slow")));

  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, TransferFailureKind::kTimeout);
  EXPECT_EQ(service.connection_count(), 1u);
}

TEST(HttpClient, VerifiesTheServerCertificate) {
  ApiTestBed bed;
  bed.service("api.zorv.test").on("GET", "/", FakeReply::with(200));
  TestTlsOptions untrusted = bed.tls();
  untrusted.ca_file.reset();  // the system store does not know the test CA
  // Reading the system's CA bundle takes long on a loaded machine: a short connect limit would turn
  // the refused certificate into a connect time-out.
  constexpr HttpClientSettings kPatient{"patient client", 20s, 30s, std::nullopt, RedirectPolicy::kNever};
  auto client = HttpClient::create(kPatient, untrusted);
  ASSERT_TRUE(client);

  auto outcome = bed.run((*client)->send(get("https://api.zorv.test/")));

  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, TransferFailureKind::kNoConnection);
  EXPECT_EQ(bed.service("api.zorv.test").request_count(), 0u);
}

TEST(HttpClient, BodyLimitStopsTheRead) {
  struct Case {
    const char* name;
    FakeReply reply;
    bool too_large;
    std::size_t min_bytes, max_bytes;
  };
  FakeReply announced = FakeReply::with(200, std::string(kLimit + 1, 'a'));
  FakeReply chunked = FakeReply::with(200, std::string(600 * 1024, 'b'));
  chunked.chunk_bytes = 8192;
  FakeReply exact = FakeReply::with(200, std::string(kLimit, 'c'));
  FakeReply exact_chunked = exact;
  exact_chunked.chunk_bytes = 8192;
  const Case cases[] = {
      {"announced length above the limit", announced, true, 0, 0},
      {"chunked body past the limit", chunked, true, kLimit + 1, kLimit + kLargestPiece},
      {"exactly the limit", exact, false, kLimit, kLimit},
      {"exactly the limit, chunked", exact_chunked, false, kLimit, kLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestBed bed;
    bed.service("lists.zorv.test").on("GET", "/list", c.reply);
    auto client = bed.make_http_client(kQuickSettings);
    HttpRequest request = get("https://lists.zorv.test/list");
    request.max_body_bytes = kLimit;

    auto outcome = bed.run(client->send(request));

    if (!outcome) {
      ADD_FAILURE() << "no reply: " << outcome.error().detail;
      continue;
    }
    EXPECT_EQ(outcome->body_too_large, c.too_large);
    EXPECT_GE(outcome->body.size(), c.min_bytes);
    EXPECT_LE(outcome->body.size(), c.max_bytes);
    EXPECT_FALSE(outcome->body_error);
  }
}

TEST(HttpClient, BodyCutShortIsAReplyWithABodyError) {
  ApiTestBed bed;
  FakeReply cut = FakeReply::with(200, "partial");
  cut.content_length = 100;
  bed.service("api.zorv.test").on("GET", "/", cut);
  auto client = bed.make_http_client(kQuickSettings);

  auto outcome = bed.run(client->send(get("https://api.zorv.test/")));

  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 200);
  ASSERT_TRUE(outcome->body_error);
  EXPECT_FALSE(outcome->body_error->empty());
}

TEST(HttpClient, HeadOnlyEndsAtTheHead) {
  struct Case {
    const char* name;
    FakeReply reply;
  };
  FakeReply cut = FakeReply::with(200, "partial");
  cut.content_length = 100;
  FakeReply chunked = FakeReply::with(204, std::string(600 * 1024, 'b'));
  chunked.chunk_bytes = 8192;
  const Case cases[] = {
      {"body that would be cut short", cut},
      {"long chunked body", chunked},
      {"no body", FakeReply::with(302)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestBed bed;
    bed.service("probe.zorv.test").on("GET", "/", c.reply);
    auto client = bed.make_http_client(kQuickSettings);
    HttpRequest request = get("https://probe.zorv.test/");
    request.head_only = true;

    auto outcome = bed.run(client->send(request));

    if (!outcome) {
      ADD_FAILURE() << "no reply: " << outcome.error().detail;
      continue;
    }
    EXPECT_EQ(outcome->status, c.reply.status);
    EXPECT_TRUE(outcome->body.empty());
    EXPECT_FALSE(outcome->body_error);
    EXPECT_FALSE(outcome->body_too_large);
  }
}

// Only the first line of a head is a status line: a header line that merely begins with "HTTP/"
// inside a head is one more header, and interim 1xx heads before the final one leave only the
// final one's status and headers. A probe judges the status alone, so a 503 must never read as
// the 204 one of its header lines names, and a head-only request must end at the final head
// even when the peer would send a body forever.
TEST(HttpClient, StatusComesFromTheFirstLineOfTheFinalHead) {
  struct Case {
    const char* name;
    FakeReply reply;
    bool head_only;
    std::uint16_t status;
    std::string body;
  };
  FakeReply unavailable = FakeReply::with(503, "down");
  unavailable.headers = {{"X-Before", "1"}, {"HTTP/1.1 204 x", "y"}};
  FakeReply endless = FakeReply::with(200);
  endless.headers = {{"X-Before", "1"}, {"HTTP/1.1 100 x", "y"}};
  endless.endless_body = true;
  FakeReply interim = FakeReply::with(200, "final");
  interim.interim_heads =
      "HTTP/1.1 100 Continue\r\n\r\n"
      "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n";
  interim.headers = {{"X-Before", "1"}};
  const Case cases[] = {
      {"a 503 carrying a 204 line", unavailable, false, 503, "down"},
      {"a 503 carrying a 204 line, head only", unavailable, true, 503, ""},
      {"an endless body behind a 100 line, head only", endless, true, 200, ""},
      {"interim heads first", interim, false, 200, "final"},
      {"interim heads first, head only", interim, true, 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestBed bed;
    bed.service("probe.zorv.test").on("GET", "/", c.reply);
    auto client = bed.make_http_client(kQuickSettings);
    HttpRequest request = get("https://probe.zorv.test/");
    request.head_only = c.head_only;

    auto outcome = bed.run(client->send(request));

    if (!outcome) {
      ADD_FAILURE() << "no reply: " << outcome.error().detail;
      continue;
    }
    EXPECT_EQ(outcome->status, c.status);
    EXPECT_EQ(outcome->body, c.body);
    EXPECT_EQ(find_header(outcome->headers, "x-before"), "1");
    EXPECT_EQ(find_header(outcome->headers, "link"), std::nullopt) << "a header of an interim head";
    EXPECT_FALSE(outcome->body_error);
  }
}

FakeReply redirect_to(const std::string& location) {
  FakeReply reply = FakeReply::with(302);
  reply.headers = {{"Location", location}};
  return reply;
}

TEST(HttpClient, ApiClientNeverFollowsARedirect) {
  ApiTestBed bed;
  bed.service("api.zorv.test").on("GET", "/moved", redirect_to("https://dl.zorv.test/elsewhere"));
  auto& elsewhere = bed.service("dl.zorv.test");
  auto client = bed.make_http_client(kApiClientSettings);

  auto outcome = bed.run(client->send(get("https://api.zorv.test/moved")));

  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->status, 302);
  EXPECT_EQ(find_header(outcome->headers, "location"), "https://dl.zorv.test/elsewhere");
  EXPECT_EQ(elsewhere.request_count(), 0u);
}

TEST(HttpClient, DownloadsFollowUpToThreeHttpsRedirects) {
  ApiTestBed bed;
  auto& host = bed.service("dl.zorv.test");
  host.on("GET", "/r1", redirect_to("https://dl.zorv.test/r2"));
  host.on("GET", "/r2", redirect_to("https://dl.zorv.test/r3"));
  host.on("GET", "/r3", redirect_to("https://dl.zorv.test/picture"));
  host.on("GET", "/picture", FakeReply::with(200, "jpeg"));
  host.on("GET", "/r0", redirect_to("https://dl.zorv.test/r1"));
  host.on("GET", "/plain", redirect_to("http://dl.zorv.test/picture"));
  auto client = bed.make_http_client(kDownloadClientSettings);

  auto three = bed.run(client->send(get("https://dl.zorv.test/r1")));
  ASSERT_TRUE(three) << three.error().detail;
  EXPECT_EQ(three->body, "jpeg");

  auto four = bed.run(client->send(get("https://dl.zorv.test/r0")));
  ASSERT_FALSE(four);
  EXPECT_EQ(four.error().kind, TransferFailureKind::kUnusable);

  auto to_http = bed.run(client->send(get("https://dl.zorv.test/plain")));
  ASSERT_FALSE(to_http);
  EXPECT_EQ(to_http.error().kind, TransferFailureKind::kUnusable);
}

// libcurl decides which head ends the reply: it follows any 3xx with a "Location:" line of some
// value, reads the status line its own way and ends a head at a line that begins with CR. A client
// that judged the head by hand would name a status libcurl never reported, or wait for a head that
// will not come while the body streams past. A followed redirect's chunk trailers reach the header
// callback before the next hop starts: they belong to no head.
TEST(HttpClient, HeadsAsLibcurlJudgesThem) {
  struct Case {
    const char* name;
    FakeReply reply;
    bool follows = false;
    bool head_only = false;
    std::optional<FakeReply> final_reply{};  // what "/final" answers; none: 200 "final" with X-Final 1
    std::uint16_t status = 0;
    std::string body{};
    std::vector<std::pair<std::string, std::optional<std::string>>> headers{};  // none: absent
    bool body_error = false;
  };
  FakeReply not_modified = FakeReply::with(304);
  not_modified.headers = {{"Location", "https://dl.zorv.test/final"}};
  FakeReply unused = FakeReply::with(306, "six");
  unused.headers = {{"Location", "https://dl.zorv.test/final"}, {"X-Six", "6"}};
  FakeReply empty_location = FakeReply::with(302, "moved");
  empty_location.headers = {{"Location", ""}};
  empty_location.chunk_bytes = 2;
  empty_location.trailers = {{"HTTP/1.1 204 x", "y"}};
  FakeReply spaced_busy = FakeReply::with(503, "busy");
  spaced_busy.raw_head = "HTTP/1.1  503 Busy\r\nTransfer-Encoding: chunked\r\n\r\n";
  spaced_busy.chunk_bytes = 2;
  spaced_busy.trailers = {{"HTTP/1.1 200 y", "z"}};
  FakeReply spaced_empty = FakeReply::with(204);
  spaced_empty.raw_head = "HTTP/1.1  204 No Content\r\n\r\n";
  FakeReply blank_before_colon = FakeReply::with(302, "moved");
  blank_before_colon.headers = {{"Location ", "https://dl.zorv.test/final"}};
  FakeReply blanks_line = FakeReply::with(200, "body");
  blanks_line.raw_head = "HTTP/1.1 200 OK\r\nX-Before: 1\r\n \r\nX-After: 2\r\nContent-Length: 4\r\n\r\n";
  FakeReply carriage_return_line = FakeReply::with(200, "rest of the stream");
  carriage_return_line.raw_head = "HTTP/1.1 200 OK\r\nX-Before: 1\r\n\rX-After: 2\r\n";
  // The named trailer comes second: a reader that took the first line after the redirect's head
  // for the next status line would take it for a header of the final reply.
  auto moved_with_trailer = [](std::string name, std::string value) {
    FakeReply reply = redirect_to("https://dl.zorv.test/final");
    reply.body = "moved";
    reply.chunk_bytes = 2;
    reply.trailers = {{"X-Checksum", "0"}, {std::move(name), std::move(value)}};
    return reply;
  };
  // libcurl reads a followed redirect's body (to keep the connection) but hands none of it over.
  const std::string moved_head =
      "HTTP/1.1 302 Found\r\nLocation: https://dl.zorv.test/final\r\nTransfer-Encoding: chunked\r\n\r\n";
  FakeReply moved_cut = FakeReply::with(302, "5\r\nmov");
  moved_cut.raw_head = moved_head;
  FakeReply moved_bad_trailer = FakeReply::with(302, "5\r\nmoved\r\n0\r\nno colon\r\n\r\n");
  moved_bad_trailer.raw_head = moved_head;
  FakeReply nine_bytes = FakeReply::with(200, "123456789");
  FakeReply cut_permanent = FakeReply::with(308, "partial");
  cut_permanent.content_length = 100;
  const Case cases[] = {
      {.name = "304 with a Location, followed",
       .reply = not_modified,
       .follows = true,
       .status = 200,
       .body = "final",
       .headers = {{"location", std::nullopt}, {"x-final", "1"}}},
      {.name = "306 with a Location, followed",
       .reply = unused,
       .follows = true,
       .status = 200,
       .body = "final",
       .headers = {{"x-six", std::nullopt}, {"x-final", "1"}}},
      {.name = "302 with an empty Location and a trailer like a status line",
       .reply = empty_location,
       .follows = true,
       .status = 302,
       .body = "moved",
       .headers = {{"location", ""}}},
      {.name = "503 after two spaces, a trailer like a status line",
       .reply = spaced_busy,
       .status = 503,
       .body = "busy"},
      {.name = "204 after two spaces, head only", .reply = spaced_empty, .head_only = true, .status = 204},
      {.name = "302 with a blank before the Location's colon, head only",
       .reply = blank_before_colon,
       .follows = true,
       .head_only = true,
       .status = 302,
       .headers = {{"location", "https://dl.zorv.test/final"}}},
      {.name = "a line of blanks inside the head",
       .reply = blanks_line,
       .status = 200,
       .body = "body",
       .headers = {{"x-after", "2"}}},
      {.name = "a line that begins with CR ends the head, head only",
       .reply = carriage_return_line,
       .head_only = true,
       .status = 200,
       .headers = {{"x-before", "1"}, {"x-after", std::nullopt}}},
      {.name = "a followed 302's trailer announces a length past the limit",
       .reply = moved_with_trailer("Content-Length", "99999999"),
       .follows = true,
       .final_reply = nine_bytes,
       .status = 200,
       .body = "123456789",
       .headers = {{"content-length", "9"}}},
      {.name = "a followed 302's trailer names a header of the final reply",
       .reply = moved_with_trailer("X-Final", "from-redirect"),
       .follows = true,
       .status = 200,
       .body = "final",
       .headers = {{"x-final", "1"}}},
      {.name = "a followed 302's trailer names a Location, the next hop's body is cut short",
       .reply = moved_with_trailer("Location", "/x"),
       .follows = true,
       .final_reply = cut_permanent,
       .status = 308,
       .body = "partial",
       .headers = {{"location", std::nullopt}},
       .body_error = true},
      {.name = "a followed 302's chunked body cut short",
       .reply = moved_cut,
       .follows = true,
       .status = 302,
       .headers = {{"location", "https://dl.zorv.test/final"}},
       .body_error = true},
      {.name = "a followed 302's trailer without a colon",
       .reply = moved_bad_trailer,
       .follows = true,
       .status = 302,
       .headers = {{"location", "https://dl.zorv.test/final"}},
       .body_error = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTestBed bed;
    auto& host = bed.service("dl.zorv.test");
    host.on("GET", "/", c.reply);
    FakeReply final_reply = FakeReply::with(200, "final");
    final_reply.headers = {{"X-Final", "1"}};
    host.on("GET", "/final", c.final_reply.value_or(final_reply));
    auto client = bed.make_http_client(c.follows ? kDownloadClientSettings : kQuickSettings);
    HttpRequest request = get("https://dl.zorv.test/");
    request.head_only = c.head_only;
    request.max_body_bytes = kLimit;

    auto outcome = bed.run(client->send(request));

    if (!outcome) {
      ADD_FAILURE() << "no reply (failure kind " << static_cast<int>(outcome.error().kind)
                    << "): " << outcome.error().detail;
      continue;
    }
    EXPECT_EQ(outcome->status, c.status);
    EXPECT_EQ(outcome->body, c.body);
    EXPECT_FALSE(outcome->body_too_large);
    for (const auto& [name, value] : c.headers) EXPECT_EQ(find_header(outcome->headers, name), value) << name;
    EXPECT_EQ(outcome->body_error.has_value(), c.body_error) << outcome->body_error.value_or("");
  }
}

// A 101 to a request that asked for no upgrade leaves libcurl reading the rest of the stream as the
// body of no final head. A head-only request has no status to give then and takes none of it.
TEST(HttpClient, HeadOnlyTakesNoBodyBeforeAFinalHead) {
  FakeReply switched = FakeReply::with(101, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  switched.raw_head = "HTTP/1.1 101 Switching Protocols\r\n\r\n";
  ApiTestBed bed;
  bed.service("probe.zorv.test").on("GET", "/", switched);
  auto client = bed.make_http_client(kQuickSettings);
  HttpRequest request = get("https://probe.zorv.test/");

  auto whole = bed.run(client->send(request));
  ASSERT_TRUE(whole) << whole.error().detail;
  EXPECT_EQ(whole->status, 101);
  EXPECT_EQ(whole->body, switched.body);

  request.head_only = true;
  auto head_only = bed.run(client->send(request));
  ASSERT_FALSE(head_only);
  EXPECT_EQ(head_only.error().kind, TransferFailureKind::kSendFailed);
}

TEST(HttpClient, RefusesAHeaderThatHoldsALineBreak) {
  ApiTestBed bed;
  auto& service = bed.service("api.zorv.test");
  auto client = bed.make_http_client(kQuickSettings);
  HttpRequest request = get("https://api.zorv.test/");
  request.headers = {{"authorization", "Bearer x\r\nx-device-id: forged"}};

  auto outcome = bed.run(client->send(request));

  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, TransferFailureKind::kUnusable);
  EXPECT_EQ(service.request_count(), 0u);
}

// Every request is HTTPS, whatever address a reply or a stored list hands the client: a plain or
// local scheme never reaches libcurl's other protocol handlers.
TEST(HttpClient, OnlyHttpsIsSpoken) {
  ApiTestBed bed;
  zorv::testing::TcpListener plain{AF_INET};
  ASSERT_TRUE(plain.ok());
  const std::string addresses[] = {
      "http://127.0.0.1:" + std::to_string(plain.port()) + "/",
      "file:///etc/hostname",
      "ftp://127.0.0.1:" + std::to_string(plain.port()) + "/x",
  };
  for (const HttpClientSettings& settings : {kQuickSettings, kDownloadClientSettings}) {
    auto client = bed.make_http_client(settings);
    for (const std::string& address : addresses) {
      SCOPED_TRACE(std::string(settings.name) + " " + address);
      auto outcome = bed.run(client->send(get(address)));
      if (outcome) {
        ADD_FAILURE() << "a reply with status " << outcome->status;
        continue;
      }
      EXPECT_EQ(outcome.error().kind, TransferFailureKind::kUnusable);
    }
  }
}

}  // namespace
}  // namespace zorv::api
