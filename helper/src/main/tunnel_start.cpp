#include <thread>

#include "main/active_config.hpp"
#include "main/counted_addresses.hpp"
#include "main/output_pump.hpp"
#include "main/sing_box_launch.hpp"
#include "main/tunnel_dns.hpp"
#include "main/tunnel_lifecycle.hpp"
#include "mapper/map_envelope.hpp"
#include "split/app_split.hpp"

namespace zorv::helper {
namespace {

// The reply names the transport as the client sent it, untrimmed, rather than the mapper's text.
std::string unsupported_message(const nlohmann::json& envelope, const mapper::MapperError& error) {
  std::string message(kConfigUnsupportedPrefix);
  const nlohmann::json* transport = nullptr;
  if (envelope.is_object()) {
    if (auto it = envelope.find("transport"); it != envelope.end() && it->is_string()) transport = &*it;
  }
  message += transport ? transport->get_ref<const std::string&>() : error.text;
  return message;
}

HelperResponse fail_mapping(HelperContext& context, const nlohmann::json& envelope, const mapper::MapperError& error) {
  switch (error.kind) {
    case mapper::MapperErrorKind::kUnsupportedTransport:
      return fail_start(context, kConfigUnsupported, unsupported_message(envelope, error));
    case mapper::MapperErrorKind::kInvalidField:
      return fail_start(context, kConfigInvalid, mapper::format_mapper_error(error));
    case mapper::MapperErrorKind::kUnresolved:
      break;
  }
  return fail_start(context, kDnsFailure, kDnsFailureMessage);
}

bool tunnel_interface_exists(const DaemonPaths& paths) {
  std::error_code ignored;
  return std::filesystem::exists(paths.tunnel_interface(), ignored);
}

}  // namespace

HelperResponse fail_start(HelperContext& context, std::string_view code, std::string_view message) {
  stop_tunnel(context);
  TunnelState& tunnel = context.tunnel;
  tunnel.state = HelperState::kFailed;
  tunnel.running_since_ms.reset();
  tunnel.error_code = std::string(code);
  tunnel.error = std::string(message);
  context.log.log("start failed: " + std::string(code));
  return build_error_reply(code, message);
}

HelperResponse handle_start(HelperContext& context, uid_t caller, const StartRequest& request) {
  std::scoped_lock lock{context.state_mutex};
  TunnelState& tunnel = context.tunnel;
  if (is_busy_for(tunnel, caller)) {
    return build_error_reply(kTunnelBusy, kTunnelBusyMessage, build_status_snapshot(context));
  }
  // The old tunnel goes first, even when the new configuration turns out to be unusable.
  stop_tunnel(context);
  tunnel.owner = caller;
  tunnel.state = HelperState::kStarting;
  tunnel.session = request.session;
  tunnel.running_since_ms.reset();
  tunnel.error_code.reset();
  tunnel.error.reset();
  tunnel.kept_byte_total.reset();
  context.output_ring->clear();

  auto mapped = mapper::map_envelope(request.envelope, context.resolve_host);
  if (!mapped) return fail_mapping(context, request.envelope, mapped.error());
  mapper::SingBoxConfig document = std::move(*mapped);
  static const std::vector<SplitApp> kNoApps;
  const std::vector<SplitApp>& apps = request.split ? request.split->apps : kNoApps;
  if (auto split = split::apply_app_split(document, apps); !split) {
    return fail_mapping(context, request.envelope, split.error());
  }
  const std::vector<IpAddress> counted = collect_counted_addresses(document);

  if (auto written = write_active_config(context.paths.active_config, document); !written) {
    return fail_start(context, kTunnelFailed, "cannot write configuration: " + written.error().detail);
  }

  auto launched = launch_sing_box(context.runner, context.sing_box_path, context.paths);
  if (!launched) return fail_start(context, kTunnelFailed, "cannot start sing-box: " + launched.error().detail);
  tunnel.child.emplace(std::move(launched->child));
  // A run whose output nobody reads would block sing-box on a full pipe: no reader, no tunnel.
  for (UniqueFd* pipe : {&launched->stdout_pipe, &launched->stderr_pipe}) {
    if (auto pump = start_output_pump(std::move(*pipe), context.output_ring); !pump) {
      return fail_start(context, kTunnelFailed, "cannot start sing-box: " + pump.error().detail);
    }
  }

  const auto deadline = context.clock.monotonic_now() + kInterfaceWait;
  for (;;) {
    if (const std::optional<ExitStatus> exit = tunnel.child->try_wait()) {
      std::this_thread::sleep_for(kEarlyExitPause);
      const std::string line = context.output_ring->find_last_error_line();
      return fail_start(context, kTunnelFailed, "sing-box exited (" + describe_exit_status(*exit) + "): " + line);
    }
    if (tunnel_interface_exists(context.paths)) break;
    if (context.clock.monotonic_now() >= deadline) {
      return fail_start(context, kTunnelFailed, kTunnelInterfaceMissingMessage);
    }
    std::this_thread::sleep_for(kInterfacePollInterval);
  }

  configure_tunnel_dns(context.runner, context.log);
  context.counters.install(counted);
  tunnel.state = HelperState::kRunning;
  tunnel.running_since_ms = static_cast<std::uint64_t>(current_time_ms());
  context.log.log("tunnel running");
  return build_ok_reply(build_status_snapshot(context));
}

}  // namespace zorv::helper
