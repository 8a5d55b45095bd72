/*
 * Maps each command error code to its fixed text through one constant table; a new code needs a
 * row.
 */
#include "commands/command_error.hpp"

#include <utility>

#include "result.hpp"

namespace zorv::commands {
namespace {

constexpr std::pair<CommandCode, std::string_view> kCodeTexts[] = {
    {CommandCode::kUnknownSelection, "UNKNOWN_SELECTION"},
};

}  // namespace

std::string_view code_text(CommandCode code) { return text_in_table(kCodeTexts, code); }

}  // namespace zorv::commands
