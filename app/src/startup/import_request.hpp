// A link or a configuration file's text that reaches the program from outside the window: the
// payload of "open-link" and of the launch_argument command.
#pragma once

#include <optional>
#include <string>

namespace zorv::startup {

struct ImportRequest {
  std::string text;                      // the link, or the whole text of the file
  std::optional<std::string> file_name;  // the file's name as written; none for a link

  friend bool operator==(const ImportRequest&, const ImportRequest&) = default;
};

// {"text":…,"fileName":…|null}, compact, keys in this order.
std::string serialize_import_request(const ImportRequest& request);

}  // namespace zorv::startup
