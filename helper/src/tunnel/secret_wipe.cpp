/*
 * Overwrites string bytes with zeros in place, for a single text or for a whole JSON tree.
 */
#include "tunnel/secret_wipe.hpp"

#include <string.h>

#include <vector>

namespace zorv::helper {

void wipe_text(std::string& text) {
  if (!text.empty()) ::explicit_bzero(text.data(), text.size());
}

void wipe_json_strings(nlohmann::json& value) {
  std::vector<nlohmann::json*> pending{&value};
  while (!pending.empty()) {
    nlohmann::json* current = pending.back();
    pending.pop_back();
    if (current->is_string()) {
      wipe_text(current->get_ref<std::string&>());
    } else if (current->is_structured()) {
      // These pointers stay valid because wiping changes neither the size nor the layout of a
      // container.
      for (nlohmann::json& member : *current) pending.push_back(&member);
    }
  }
}

}  // namespace zorv::helper
