// The start line carries a server's credentials: no block that writing it used may go back to the
// allocator still holding them. This test program (a program of its own: the replacement is
// process-wide) replaces operator delete to search every block freed on the writing thread while it
// watches, and operator new with it, so that each block is freed by the allocator that made it (an
// AddressSanitizer build replaces both with its own).
#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "helper_protocol/request_writer.hpp"

namespace {

// Longer than any short-string buffer, so every copy of it lives in a block of its own or inside
// a larger one.
constexpr std::string_view kPassword = "pw-9d41c07be2a35f68-do-not-leave-this-in-freed-memory";

thread_local bool watching = false;
thread_local std::size_t freed_with_password = 0;

void inspect_freed(void* block) {
  if (!watching || block == nullptr) return;
  const std::string_view bytes(static_cast<const char*>(block), ::malloc_usable_size(block));
  if (bytes.find(kPassword) != std::string_view::npos) ++freed_with_password;
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
  inspect_freed(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  inspect_freed(block);
  std::free(block);
}

namespace zorv::helper_protocol {
namespace {

TEST(WriteRequestLine, LeavesNoCopyOfTheConfigurationInFreedMemory) {
  nlohmann::json envelope;
  envelope["transport"] = "SHADOWSOCKS";
  // Enough text that the line outgrows its first block more than once.
  envelope["config"] = {{"server", std::string(300, 's')}, {"password", kPassword}, {"plugin", std::string(700, 'p')}};
  const HelperRequest request = HelperRequest::start_with(envelope, "session-1", AppSplit{{{"/usr/bin/a", false}}});

  WipedBuffer line;
  watching = true;
  const Status written = write_request_line(request, line);
  watching = false;
  ASSERT_TRUE(written);
  EXPECT_NE(line.view().find(kPassword), std::string_view::npos);
  EXPECT_EQ(freed_with_password, 0u) << "a block freed while the line was written held the password";

  line.wipe();
  EXPECT_TRUE(std::ranges::all_of(line.storage(), [](char c) { return c == 0; }));
}

}  // namespace
}  // namespace zorv::helper_protocol
