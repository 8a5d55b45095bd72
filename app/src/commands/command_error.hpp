// The commands' own error codes; a body passes a subsystem's code (StoreCode, ServiceCode...) up
// unchanged and uses these only for failures that are the command's own.
#pragma once

#include <string_view>

namespace zorv::commands {

enum class CommandCode {
  kUnknownSelection,  // select: no such location or configuration
};

std::string_view code_text(CommandCode code);

}  // namespace zorv::commands
