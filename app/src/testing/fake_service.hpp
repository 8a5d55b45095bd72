// A scripted HTTPS/1.1 server on 127.0.0.1 standing in for the service, a list host or a probe
// endpoint. Each instance has its own port; tests map host names to it through the client's
// CONNECT_TO option (EngineTestBed does this), so one instance per origin shows the failover.
//
// It records every request (method, target, headers in order, body) and counts TCP connections
// and finished TLS handshakes, which shows whether a client reused its connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/test_pki.hpp"

namespace zorv::testing {

using Header = std::pair<std::string, std::string>;

struct FakeReply {
  std::uint16_t status = 200;
  std::vector<Header> headers;  // written byte for byte, any bytes allowed
  std::string body;
  std::chrono::milliseconds delay{0};  // before the status line: a slow or stalled origin
  // Chunked transfer coding in pieces of this size instead of a Content-Length.
  std::optional<std::size_t> chunk_bytes;
  std::vector<Header> trailers;  // after the last chunk (chunked replies only)
  // Announced instead of the body's size; when larger, the connection closes after the body.
  std::optional<std::uint64_t> content_length;
  bool close_without_reply = false;  // reads the request, then closes the connection
  // Written byte for byte before the reply's own head: interim heads ("HTTP/1.1 103 ...", each
  // ending in its blank line).
  std::string interim_heads;
  // Written byte for byte instead of the head made from `status` and `headers` (status line, header
  // lines and the blank line): a head no tidy server sends. The connection closes after the reply,
  // since its framing is the test's own.
  std::string raw_head;
  // A chunked body that never ends: pieces follow the head until the client goes away (`body`
  // and `chunk_bytes` are not used).
  bool endless_body = false;

  static FakeReply with(std::uint16_t status, std::string body = {}) {
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
  }
};

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<Header> headers;
  std::string body;
  std::size_t connection = 0;  // which TCP connection carried it, from 1

  // The first value of a header, names compared without regard to ASCII case.
  std::optional<std::string> header(std::string_view name) const;
};

using ReplyScript = std::function<FakeReply(const RecordedRequest&)>;

// The replies in turn, one per request; the last one answers every request after them.
ReplyScript reply_sequence(std::vector<FakeReply> replies);

class FakeService {
 public:
  explicit FakeService(const TestPki& pki);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  std::uint16_t port() const { return port_; }

  // Every request whose method and target match exactly gets `reply`; the rest get 404.
  void on(std::string method, std::string target, FakeReply reply);
  void on(std::string method, std::string target, ReplyScript script);
  // Accepts connections but never answers the TLS handshake.
  void stall_tls_handshakes(bool stall);

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  std::size_t connection_count() const;
  std::size_t handshake_count() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::uint16_t port_ = 0;
};

}  // namespace zorv::testing
