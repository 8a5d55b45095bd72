/*
 * Runs commands through a CommandSurface built over an engine and fakes, and gives each reply back
 * through a future. start() has to come first: it makes the launch argument and the engine, then
 * the surface that is built on both. invoke_later() hands a promise to the dispatcher, and
 * invoke() is the same call with a bounded wait.
 */
#include "commands/testing/command_test_bed.hpp"

#include <chrono>
#include <stdexcept>

#include "startup/bus_replies.hpp"

namespace zorv::commands::testing {
namespace {

// A command that never answers ends in an exception from invoke() instead of a hung test run.
constexpr std::chrono::seconds kAnswerLimit{60};

}  // namespace

CommandTestBed::~CommandTestBed() {
  surface_.reset();
  engine_bed_.run_time().stop();
}

void CommandTestBed::start(store::StoreData data, std::optional<startup::ImportRequest> launch) {
  launch_argument_ = std::make_unique<startup::LaunchArgument>(std::move(launch));
  engine_ = engine_bed_.make_engine(std::move(data));
  surface_ = std::make_unique<CommandSurface>(
      CommandContext{engine_, *launch_argument_, process_runner_, link_launcher_, helper_installs_});
}

std::future<startup::CommandAnswer> CommandTestBed::invoke_later(std::string_view name, std::string_view args_json) {
  if (!surface_) throw std::logic_error("CommandTestBed: start() first");
  // The callback keeps its own share of the promise, so a reply that comes after this function has
  // returned still has a place to go.
  auto answered = std::make_shared<std::promise<startup::CommandAnswer>>();
  std::future<startup::CommandAnswer> answer = answered->get_future();
  const bool handled = surface_->dispatch(
      name, args_json, [answered](startup::CommandAnswer value) { answered->set_value(std::move(value)); });
  // A promise takes one value and throws on a second, so this relies on dispatch leaving the
  // callback alone when it returns false.
  if (!handled) answered->set_value(startup::command_not_found(name));
  return answer;
}

startup::CommandAnswer CommandTestBed::invoke(std::string_view name, std::string_view args_json) {
  std::future<startup::CommandAnswer> answer = invoke_later(name, args_json);
  if (answer.wait_for(kAnswerLimit) != std::future_status::ready) {
    throw std::runtime_error("CommandTestBed: no answer to " + std::string(name));
  }
  return answer.get();
}

nlohmann::json answer_json(const startup::CommandAnswer& answer) { return nlohmann::json::parse(answer.json); }

}  // namespace zorv::commands::testing
