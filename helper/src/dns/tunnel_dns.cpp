/*
 * Makes three resolvectl runs for the TUN interface with the program found once at the start;
 * their outcomes reach only the log, never the caller.
 */
#include "dns/tunnel_dns.hpp"

#include "mapper/singbox_document.hpp"

namespace zorv::helper {

void configure_tunnel_dns(ProcessRunner& runner, Logger& log, const std::vector<std::string>& candidates) {
  const std::optional<std::string> resolvectl = find_first_existing(candidates);
  if (!resolvectl) {
    log.log("resolvectl not found; DNS left to the system");
    return;
  }
  const std::string tun(mapper::kTunInterfaceName);
  // "~." is a routing-only domain that matches every name, so resolved prefers this link for all
  // look-ups.
  const std::vector<std::vector<std::string>> runs = {
      {"dns", tun, std::string(kTunnelDnsAddress)},
      {"domain", tun, "~."},
      {"default-route", tun, "yes"},
  };
  for (const std::vector<std::string>& args : runs) {
    ProcessCommand command;
    command.program = *resolvectl;
    command.args = args;
    command.stdout_mode = command.stderr_mode = StreamMode::kDiscard;
    auto output = runner.run(command);
    // A program that could not be run and one that exited non-zero are logged alike, by
    // subcommand.
    if (!output || !output->status.success()) log.log("resolvectl " + args.front() + " failed");
  }
}

}  // namespace zorv::helper
