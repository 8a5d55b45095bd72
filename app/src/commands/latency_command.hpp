// The page's latency probe of one server: the time to open a TCP connection, nothing sent.
#pragma once

#include <chrono>
#include <cstdint>

#include "commands/command_handler.hpp"

namespace zorv::commands {

inline constexpr std::chrono::milliseconds kPageProbeTimeout{700};

// Answers whole milliseconds (at least 1, the low 32 bits) or null when no connection was made.
asio::awaitable<Answer> run_probe_latency(CommandContext& context, const CommandArgs& args);

// The answer's number: whole ms of `elapsed`, 0 raised to 1, the low 32 bits kept.
std::uint32_t probe_latency_ms(std::chrono::nanoseconds elapsed);

}  // namespace zorv::commands
