// One thread that runs all transfers of one HTTP client on a libcurl multi handle. The multi
// handle keeps the client's connection cache, so a second request to a host reuses the open
// connection instead of making a new TLS handshake; no transfer ever holds a run-time worker.
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <curl/curl.h>

#include "api/curl_transfer.hpp"
#include "result.hpp"

namespace zorv::api {

class CurlDriver {
 public:
  // Fails when libcurl cannot make a multi handle or the thread cannot start.
  static Result<std::unique_ptr<CurlDriver>> start();
  // stop(), then releases the multi handle.
  ~CurlDriver();
  CurlDriver(const CurlDriver&) = delete;
  CurlDriver& operator=(const CurlDriver&) = delete;

  // From any thread. The transfer's completion runs on the driver thread; once stopped, at once
  // on the caller's as abandoned.
  void submit(std::unique_ptr<CurlTransfer> transfer);

  // Ends the thread; transfers still running or queued end as abandoned, their completions called
  // before this returns. Idempotent; never from a completion.
  void stop();

 private:
  explicit CurlDriver(CURLM* multi);
  void run();
  void add_incoming();
  void finish_done_transfers();
  void abandon_all();

  CURLM* multi_;
  std::mutex incoming_mutex_;  // guards incoming_ and stopping_
  std::vector<std::unique_ptr<CurlTransfer>> incoming_;
  bool stopping_ = false;
  std::unordered_map<CURL*, std::unique_ptr<CurlTransfer>> running_;  // driver thread only
  std::thread thread_;
};

}  // namespace zorv::api
