import type { Translate } from "../../i18n/translate";
import { RowText } from "../../ui/RowText";

interface StatusPillProps {
  text: string;
  tone: string;
  /** Set when the subscription has ended: the pill then opens the renewal chooser. */
  onRenew: (() => void) | null;
  t: Translate;
}

export function StatusPill({ text, tone, onRenew, t }: StatusPillProps) {
  const body = (
    <>
      <span class="pill-dot" aria-hidden="true" />
      <RowText>{text}</RowText>
    </>
  );
  if (onRenew) {
    return (
      <button type="button" class={`pill ${tone} pill-button`} title={t("subscription.warningAction")} aria-label={t("subscription.warningAction")} onClick={onRenew}>
        {body}
      </button>
    );
  }
  return (
    <div class={`pill ${tone}`} role="status">
      {body}
    </div>
  );
}
