/*
 * Reads the page's text arguments and passes them to the link functions, which decide what may be
 * opened. An argument that can't be read ends a handler with its error before anything is looked
 * up or launched.
 */
#include "commands/link_commands.hpp"

#include "engine/account/support_conversation_calls.hpp"
#include "links/link_opening.hpp"
#include "links/support_contact_links.hpp"

namespace zorv::commands {
namespace {

links::LinkDesktop link_desktop(CommandContext& context) {
  return {context.process_runner, context.link_launcher, sys::SchemeHandlerQuery{}};
}

// The error's code is passed on as text unchanged; it can be the launcher's own message, such as
// "Operation not supported".
Answer answer_opened(const links::LinkOpened& opened) {
  return opened ? answer_null() : reject_text(opened.error().code);
}

}  // namespace

Answer run_open_url(CommandContext& context, const CommandArgs& args) {
  auto url = args.text("url");
  if (!url) return url.error();
  links::LinkDesktop desktop = link_desktop(context);
  return answer_opened(links::open_listed_url(desktop, *url));
}

// The link function gets no engine, so whether a support reply holds the URL is found first and
// passed as a flag.
Answer run_open_support_link(CommandContext& context, const CommandArgs& args) {
  auto url = args.text("url");
  if (!url) return url.error();
  const bool in_support_reply = engine::is_in_support_reply(*context.engine, *url);
  links::LinkDesktop desktop = link_desktop(context);
  return answer_opened(links::open_support_reply_link(desktop, *url, in_support_reply));
}

// Opens nothing. When several arguments are missing only the first is reported, channel before
// text, prefix and subject.
Answer run_renewal_support_urls(CommandContext& context, const CommandArgs& args) {
  auto channel = args.text("channel");
  if (!channel) return channel.error();
  auto text = args.text("text");
  if (!text) return text.error();
  auto prefix = args.text("prefix");
  if (!prefix) return prefix.error();
  auto subject = args.text("subject");
  if (!subject) return subject.error();
  auto urls = links::build_renewal_support_urls(context.engine->device_id(), {*channel, *text, *prefix, *subject});
  if (!urls) return reject_text(urls.error().code);
  return answer_value(nlohmann::json(*urls));
}

}  // namespace zorv::commands
