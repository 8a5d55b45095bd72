// Whether the desktop has a default application for a link scheme, asked of xdg-mime.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "process.hpp"

namespace zorv::sys {

struct SchemeHandlerQuery {
  std::string program = "xdg-mime";  // looked up in PATH unless it holds a "/"
  // The window waits for the answer: a hung query counts as no handler after this long.
  std::chrono::milliseconds timeout{5000};
};

// Runs "<program> query default x-scheme-handler/<scheme>": true when it ends with status 0 and
// something other than white space on its standard output. Not started, a failed status, or no
// end within the time-out (the child's group is then killed): false.
bool has_default_scheme_handler(ProcessRunner& runner, const SchemeHandlerQuery& query, std::string_view scheme);

}  // namespace zorv::sys
