#include "counters/traffic_counters.hpp"

#include "decimal.hpp"
#include "mapper/singbox_document.hpp"
#include "text.hpp"

namespace zorv::helper {

TrafficCounters::TrafficCounters(ProcessRunner& runner, Logger& log, std::vector<std::string> nft_candidates)
    : runner_(runner), log_(log), nft_candidates_(std::move(nft_candidates)) {}

std::optional<std::string> TrafficCounters::find_nft() const { return find_first_existing(nft_candidates_); }

void TrafficCounters::delete_table() {
  const std::optional<std::string> nft = find_nft();
  if (!nft) return;
  ProcessCommand command;
  command.program = *nft;
  command.args = {"delete", "table", "inet", std::string(kCounterTableName)};
  command.stdout_mode = command.stderr_mode = StreamMode::kDiscard;
  (void)runner_.run(command);
}

void TrafficCounters::install(const std::vector<IpAddress>& addresses) {
  delete_table();
  const std::optional<std::string> nft = find_nft();
  if (!nft) return;
  const std::optional<std::string> script = build_counter_script(addresses);
  if (!script) return;
  ProcessCommand command;
  command.program = *nft;
  command.args = {"-f", "-"};
  command.stdin_mode = StreamMode::kPipe;
  command.stdout_mode = command.stderr_mode = StreamMode::kDiscard;
  auto output = runner_.run(command, *script);
  if (!output || !output->status.success()) log_.log("traffic counters unavailable");
}

std::optional<CounterPair> TrafficCounters::read() {
  const std::optional<std::string> nft = find_nft();
  if (!nft) return std::nullopt;
  ProcessCommand command;
  command.program = *nft;
  command.args = {"-j", "list", "table", "inet", std::string(kCounterTableName)};
  command.stdin_mode = StreamMode::kPipe;  // fed nothing: an empty input
  command.stdout_mode = StreamMode::kPipe;
  command.stderr_mode = StreamMode::kDiscard;
  auto output = runner_.run(command);
  if (!output || !output->status.success()) return std::nullopt;
  return sum_counter_listing(output->stdout_text);
}

std::optional<std::uint64_t> read_tun_counter(std::string_view name, const std::filesystem::path& root) {
  const std::filesystem::path file = root / mapper::kTunInterfaceName / "statistics" / name;
  const auto content = read_file(file);
  if (!content) return std::nullopt;
  const std::string& bytes = *content;
  if (!text::is_valid_utf8(bytes)) return std::nullopt;
  return parse_decimal(text::trim(bytes),
                       {.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = UINT64_MAX});
}

}  // namespace zorv::helper
