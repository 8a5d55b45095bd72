#include "api/curl_driver.hpp"

#include <system_error>
#include <utility>

namespace zorv::api {
namespace {

// Enough for every host the program talks to at once; older connections beyond it are closed.
constexpr long kMaxCachedConnections = 16;
constexpr int kIdlePollMs = 1000;

}  // namespace

Result<std::unique_ptr<CurlDriver>> CurlDriver::start() {
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return Error{HttpCode::kClientFailed, "cannot create a multi handle"};
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxCachedConnections);
  std::unique_ptr<CurlDriver> driver{new CurlDriver(multi)};
  try {
    driver->thread_ = std::thread([d = driver.get()] { d->run(); });
  } catch (const std::system_error& e) {
    return Error{HttpCode::kClientFailed, e.what()};
  }
  return driver;
}

CurlDriver::CurlDriver(CURLM* multi) : multi_(multi) {}

CurlDriver::~CurlDriver() {
  stop();
  curl_multi_cleanup(multi_);
}

void CurlDriver::stop() {
  {
    std::scoped_lock lock{incoming_mutex_};
    stopping_ = true;
  }
  curl_multi_wakeup(multi_);
  if (thread_.joinable()) thread_.join();
  abandon_all();  // the thread may never have started
}

void CurlDriver::submit(std::unique_ptr<CurlTransfer> transfer) {
  bool accepted = false;
  {
    std::scoped_lock lock{incoming_mutex_};
    if (!stopping_) {
      incoming_.push_back(std::move(transfer));
      accepted = true;
    }
  }
  if (accepted) {
    curl_multi_wakeup(multi_);
  } else {
    transfer->abandon();
  }
}

void CurlDriver::run() {
  for (;;) {
    {
      std::scoped_lock lock{incoming_mutex_};
      if (stopping_) break;
    }
    add_incoming();
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    finish_done_transfers();
    // Returns early on socket activity, on libcurl's own timers and on curl_multi_wakeup.
    curl_multi_poll(multi_, nullptr, 0, kIdlePollMs, nullptr);
  }
  abandon_all();
}

void CurlDriver::add_incoming() {
  std::vector<std::unique_ptr<CurlTransfer>> batch;
  {
    std::scoped_lock lock{incoming_mutex_};
    batch.swap(incoming_);
  }
  for (auto& transfer : batch) {
    CURL* handle = transfer->handle();
    if (curl_multi_add_handle(multi_, handle) != CURLM_OK) {
      transfer->abandon();
      continue;
    }
    running_.emplace(handle, std::move(transfer));
  }
}

void CurlDriver::finish_done_transfers() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* handle = message->easy_handle;
    const CURLcode code = message->data.result;
    curl_multi_remove_handle(multi_, handle);
    auto found = running_.find(handle);
    if (found == running_.end()) continue;
    std::unique_ptr<CurlTransfer> transfer = std::move(found->second);
    running_.erase(found);
    transfer->finish(code);
  }
}

void CurlDriver::abandon_all() {
  for (auto& [handle, transfer] : running_) {
    curl_multi_remove_handle(multi_, handle);
    transfer->abandon();
  }
  running_.clear();
  std::vector<std::unique_ptr<CurlTransfer>> batch;
  {
    std::scoped_lock lock{incoming_mutex_};
    batch.swap(incoming_);
  }
  for (auto& transfer : batch) transfer->abandon();
}

}  // namespace zorv::api
