// Three ways to renew: each fetches its links and opens the first that works.
import { useLayoutEffect, useRef } from "preact/hooks";
import { usePageAction } from "../actions/useAction";
import type { Commands, RenewalChannel } from "../bus/commands";
import { errorText } from "../format/errorText";
import type { Language } from "../i18n/locale";
import type { Translate } from "../i18n/translate";
import { Spinner } from "../ui/Spinner";
import { openFirst } from "./openFirst";
import { renewalLanguage } from "./renewalLanguage";

const kChannels: readonly { channel: RenewalChannel; labelKey: string }[] = [
  { channel: "mirror1", labelKey: "renewal.mirrorOne" },
  { channel: "mirror2", labelKey: "renewal.mirrorTwo" },
  { channel: "telegram", labelKey: "renewal.telegram" },
];

const kNoTicket = "CHECKOUT_TICKET_UNAVAILABLE";

export interface RenewalChooserProps {
  t: Translate;
  locale: Language;
  commands: Commands;
  cancelLabel: string;
  layout: "stacked" | "row";
  onDone: () => void;
}

export function RenewalChooser({ t, locale, commands, cancelLabel, layout, onDone }: RenewalChooserProps) {
  // One renewal at a time for the whole page: a chooser opened again finds the link still being fetched.
  const renewal = usePageAction<void>("renewal");
  const { outcome } = renewal;
  const sawRunning = useRef(false);
  if (renewal.running) sawRunning.current = true;

  // An opened page finishes the chooser that showed the run; one that opens later only forgets it.
  useLayoutEffect(() => {
    if (!outcome?.ok) return;
    renewal.clear();
    if (sawRunning.current) onDone();
  }, [outcome]);

  const choose = (channel: RenewalChannel) =>
    void renewal.start(
      async (ticket) => {
        let urls: string[];
        try {
          urls = await commands.renewalUrls(channel, renewalLanguage(locale));
        } catch (failure) {
          throw typeof failure === "string" ? failure : kNoTicket;
        }
        if (!(await openFirst(commands, urls, ticket))) throw kNoTicket;
      },
      "once",
      channel,
    );

  // Cancel stops the run: links that arrive later open nothing.
  const cancel = () => {
    renewal.abandon();
    onDone();
  };

  const error = outcome && !outcome.ok ? errorText(t, outcome.failure) : null;
  return (
    <div class={`renewal-chooser ${layout}`}>
      {kChannels.map(({ channel, labelKey }) => (
        <button
          type="button"
          key={channel}
          class="button primary"
          disabled={renewal.running}
          aria-busy={renewal.running && renewal.detail === channel ? "true" : undefined}
          onClick={() => choose(channel)}
        >
          {renewal.running && renewal.detail === channel && <Spinner />}
          {t(labelKey)}
        </button>
      ))}
      <button type="button" class="button secondary" onClick={cancel}>
        {cancelLabel}
      </button>
      {error && <p class="error-text">{error}</p>}
    </div>
  );
}
