// The desktop's link launcher: opens a link in the application the desktop chooses for it. Code
// that opens links takes a LinkLauncher, so tests record the links instead of opening them.
#pragma once

#include <string>
#include <string_view>

#include "result.hpp"

namespace zorv::sys {

class LinkLauncher {
 public:
  virtual ~LinkLauncher() = default;
  // Nothing on success; the launcher's own error message otherwise.
  virtual Result<void, std::string> launch(std::string_view url) = 0;
};

// GIO's default launcher for the link's scheme (no shell is involved); called on the main thread.
class GioLinkLauncher final : public LinkLauncher {
 public:
  Result<void, std::string> launch(std::string_view url) override;
};

}  // namespace zorv::sys
