// Opening outside links for the page: only links the program expects, tg: and mailto: only when
// the desktop has an application for them, support links only when support sent them.
#pragma once

#include <string_view>

#include "api/service_failure.hpp"
#include "process.hpp"
#include "result.hpp"
#include "sys/link_launcher.hpp"
#include "sys/scheme_handler_query.hpp"

namespace zorv::links {

inline constexpr std::size_t kMaxSupportLinkBytes = 2048;

// What opening a link needs of the desktop; owned by main (or the test).
struct LinkDesktop {
  ProcessRunner& runner;
  sys::LinkLauncher& launcher;
  sys::SchemeHandlerQuery handler_query;
};

using LinkOpened = Result<void, api::ServiceFailure>;

// URL_NOT_ALLOWED off the allow-list; NO_HANDLER for a tg: or mailto: link the desktop has no
// application for; the launcher's message when it fails.
LinkOpened open_listed_url(LinkDesktop& desktop, std::string_view url);

// An "https://" link of at most 2048 bytes, free of white space and controls, that a message of
// the support team contains (`in_support_reply`); URL_NOT_ALLOWED otherwise. No handler test.
LinkOpened open_support_reply_link(LinkDesktop& desktop, std::string_view url, bool in_support_reply);

}  // namespace zorv::links
