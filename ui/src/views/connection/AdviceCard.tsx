import { Icon } from "../../ui/icons";
import { errorText } from "../../format/errorText";
import type { Translate } from "../../i18n/translate";
import { startsConnect, type Advice, type AdviceAction } from "./advice";

interface AdviceCardProps {
  advice: Advice;
  offerReport: boolean;
  /** A connect or disconnect is running: the remedies that connect wait for its answer. */
  connecting: boolean;
  t: Translate;
  onAction: (action: AdviceAction) => void;
  onDismiss: () => void;
  onReport: () => void;
}

export function AdviceCard({ advice, offerReport, connecting, t, onAction, onDismiss, onReport }: AdviceCardProps) {
  const title = advice.name ? t(`troubleshooting.${advice.name}.title`) : errorText(t, advice.code);
  return (
    <section class="card advice" role="status">
      <div class="advice-head">
        <Icon name="warning" class="advice-icon" size={20} />
        <h2 class="advice-title">{title}</h2>
        <button type="button" class="icon-button small ghost" aria-label={t("troubleshooting.dismiss")} title={t("troubleshooting.dismiss")} onClick={onDismiss}>
          ×
        </button>
      </div>
      {advice.tipKeys.length > 0 && (
        <>
          <h3 class="section-heading">{t("troubleshooting.header")}</h3>
          <ul class="advice-tips">
            {advice.tipKeys.map((key) => (
              <li key={key}>{t(key)}</li>
            ))}
          </ul>
        </>
      )}
      <div class="advice-actions">
        {advice.actions.map((action, index) => (
          <button
            type="button"
            key={action}
            class={index === 0 ? "button primary small" : "button secondary small"}
            disabled={connecting && startsConnect(action)}
            onClick={() => onAction(action)}
          >
            {t(`troubleshooting.action.${action}`)}
          </button>
        ))}
        {offerReport && (
          <button type="button" class="button secondary small" onClick={onReport}>
            {t("troubleshooting.action.sendReport")}
          </button>
        )}
      </div>
    </section>
  );
}
