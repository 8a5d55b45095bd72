#include <gio/gio.h>

#include "sys/link_launcher.hpp"

namespace zorv::sys {

Result<void, std::string> GioLinkLauncher::launch(std::string_view url) {
  const std::string text{url};
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) return {};
  std::string message = error != nullptr ? error->message : "The link could not be opened";
  g_clear_error(&error);
  return message;
}

}  // namespace zorv::sys
