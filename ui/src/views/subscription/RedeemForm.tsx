// Renewal by code: the code goes as typed; the back end trims and upper-cases it.
import { useState } from "preact/hooks";
import type { Outcome } from "../../actions/actionBoard";
import { usePageAction } from "../../actions/useAction";
import type { Commands } from "../../bus/commands";
import { formatDateTime, parseDate } from "../../format/dates";
import type { Language } from "../../i18n/locale";
import type { Translate } from "../../i18n/translate";
import { Icon } from "../../ui/icons";
import { Spinner } from "../../ui/Spinner";
import { redemptionFailureKey } from "./subscriptionModel";

interface RedeemFormProps {
  t: Translate;
  locale: Language;
  commands: Commands;
  onRedeemed: () => void;
}

type Redeemed = Awaited<ReturnType<Commands["redeemCode"]>> | null;

// A redemption outlives the view: coming back finds it running, or shows what it answered meanwhile.
export function RedeemForm({ t, locale, commands, onRedeemed }: RedeemFormProps) {
  const [code, setCode] = useState("");
  const redemption = usePageAction<Redeemed>("redeem");
  const ready = !redemption.running && code.trim() !== "";
  const result = redemption.outcome && resultOf(redemption.outcome, t, locale);

  const redeem = async (event: Event) => {
    event.preventDefault();
    if (!ready) return;
    const sent = code;
    const outcome = await redemption.start(() => commands.redeemCode(sent));
    if (!outcome?.ok) return;
    // A code corrected meanwhile is the user's next one.
    setCode((now) => (now === sent ? "" : now));
    onRedeemed();
  };

  const placeholder = t("renewalCode.placeholder");
  return (
    <section class="redeem" aria-labelledby="redeem-title">
      <h2 class="section-heading with-icon" id="redeem-title">
        <Icon name="key" />
        {t("renewalCode.title")}
      </h2>
      <form class="redeem-row" onSubmit={redeem}>
        <input
          class="field mono redeem-code"
          type="text"
          autocomplete="off"
          autocapitalize="characters"
          spellcheck={false}
          placeholder={placeholder}
          aria-label={placeholder}
          value={code}
          onInput={(e) => setCode(e.currentTarget.value)}
        />
        <button type="submit" class="button primary" disabled={!ready} aria-busy={redemption.running ? "true" : undefined}>
          {redemption.running && <Spinner />}
          {t("renewalCode.action")}
        </button>
      </form>
      {result && (
        <p class={result.ok ? "ok-text" : "error-text"} role="status">
          {result.text}
        </p>
      )}
    </section>
  );
}

function resultOf(outcome: Outcome<Redeemed>, t: Translate, locale: Language): { ok: boolean; text: string } {
  if (!outcome.ok) return { ok: false, text: t(redemptionFailureKey(outcome.failure)) };
  const end = outcome.value?.subscriptionEndsAt;
  return { ok: true, text: parseDate(end) ? t("renewalCode.appliedUntil", formatDateTime(end, locale, true)) : t("renewalCode.applied") };
}
