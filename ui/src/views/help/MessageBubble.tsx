// One message of the conversation. Links in support's replies open through the back end's check,
// never by navigating the page.
import type { Commands } from "../../bus/commands";
import type { SupportMessage } from "../../bus/snapshot";
import { formatDateTime } from "../../format/dates";
import type { Language } from "../../i18n/locale";
import type { Translate } from "../../i18n/translate";
import { splitReply } from "./supportLinks";

const kFromSupport = "SUPPORT";
const kAutoReport = "AUTO_REPORT";

function ReplyText({ text, commands }: { text: string; commands: Commands }) {
  const open = (event: MouseEvent, url: string) => {
    event.preventDefault();
    // A refused link does nothing visible: the back end allows only addresses support sent.
    commands.openSupportLink(url).catch(() => {});
  };
  return (
    <>
      {splitReply(text).map((part, i) =>
        "url" in part ? (
          <a key={i} href={part.url} class="reply-link" onClick={(e) => open(e, part.url)} onAuxClick={(e) => e.preventDefault()}>
            {part.url}
          </a>
        ) : (
          part.text
        ),
      )}
    </>
  );
}

export function MessageBubble({ message, t, locale, commands }: { message: SupportMessage; t: Translate; locale: Language; commands: Commands }) {
  const fromSupport = message.direction === kFromSupport;
  const autoReport = message.kind === kAutoReport;
  const when = formatDateTime(message.createdAt, locale);
  return (
    <li class={fromSupport ? "bubble support" : "bubble own"} data-id={message.id}>
      {fromSupport && !autoReport && <strong class="bubble-from">{t("supportInbox.support")}</strong>}
      {/* The service answers in English and people write in any script: each text takes its own direction. */}
      <p class="bubble-text" dir={autoReport ? undefined : "auto"}>
        {autoReport ? (
          t("supportInbox.autoReportCaption", when)
        ) : fromSupport ? (
          <ReplyText text={message.text} commands={commands} />
        ) : (
          message.text
        )}
      </p>
      <time class="bubble-time" dateTime={message.createdAt}>
        {when}
      </time>
    </li>
  );
}
