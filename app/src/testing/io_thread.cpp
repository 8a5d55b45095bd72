/*
 * Keeps one io_context running on its own thread until stop() ends and joins it.
 */
#include "testing/io_thread.hpp"

namespace zorv::testing {

IoThread::IoThread() : work_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}

IoThread::~IoThread() { stop(); }

void IoThread::stop() {
  work_.reset();
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace zorv::testing
