// The subscription: plan and end, a re-check with the service, renewal, codes and the invitation.
import { useState } from "preact/hooks";
import { usePageAction } from "../../actions/useAction";
import { formatDateTime } from "../../format/dates";
import { planName } from "../../format/tiers";
import { RenewalChooser } from "../../renewal/RenewalChooser";
import { Icon } from "../../ui/icons";
import { LabelValue } from "../../ui/RowText";
import { Spinner } from "../../ui/Spinner";
import type { SubscriptionViewProps } from "../viewProps";
import { ContactDialog } from "./ContactDialog";
import { InviteCard } from "./InviteCard";
import { RedeemForm } from "./RedeemForm";
import { refreshResultOf, refreshResultText, statusLine, type RefreshResult } from "./subscriptionModel";

export default function SubscriptionView({ snapshot, t, locale, commands, onRefresh }: SubscriptionViewProps) {
  // A renewal link still being fetched, or one that failed while the view was closed, shows in the chooser.
  const renewal = usePageAction<void>("renewal");
  const [chooserOpen, setChooserOpen] = useState(() => renewal.running || renewal.outcome?.ok === false);
  const refreshing = usePageAction<unknown>("refreshSubscription");
  const [contactOpen, setContactOpen] = useState(false);
  const [contactOpened, setContactOpened] = useState(false);

  const status = statusLine(snapshot, Date.now());
  const refreshResult: RefreshResult | null = refreshing.outcome && (refreshing.outcome.ok ? refreshResultOf(refreshing.outcome.value) : "FAILED");
  const resultText = refreshResult && refreshResultText(refreshResult);

  // Left and opened again, the view finds a refresh still running, or shows what it answered meanwhile.
  const refresh = async () => {
    const outcome = await refreshing.start(() => commands.refreshSubscription());
    if (outcome?.ok) onRefresh();
  };

  const openContact = () => {
    setContactOpened(false);
    setContactOpen(true);
  };

  const closeContact = (opened: boolean) => {
    setContactOpen(false);
    setContactOpened(opened);
  };

  return (
    <div class="subscription-view">
      <div class="card facts">
        <LabelValue icon={<Icon name="person" class="fact-icon" />} label={t("subscription.title")} value={planName(snapshot.plan, t)} />
        {status.active ? (
          <LabelValue icon={<Icon name="calendar" class="fact-icon" />} label={t("subscription.ends")} value={formatDateTime(snapshot.subscriptionEndsAt, locale)} />
        ) : (
          <LabelValue icon={<Icon name="warning" class="fact-icon warning" />} label={t("subscription.status")} value={t(status.textKey)} valueClass="warning" />
        )}
      </div>

      <div class="subscription-actions">
        <button type="button" class="button secondary" disabled={refreshing.running} aria-busy={refreshing.running ? "true" : undefined} onClick={refresh}>
          {refreshing.running ? <Spinner /> : <Icon name="refresh" />}
          {t("subscription.refresh")}
        </button>
        {resultText && (
          <p class={resultText.ok ? "ok-text" : "error-text"} role="status">
            {t(resultText.key)}
          </p>
        )}

        <button type="button" class="button primary" aria-expanded={chooserOpen} onClick={() => setChooserOpen(true)}>
          <Icon name="card" />
          {t("subscription.renew")}
        </button>
        {chooserOpen && (
          <section class="card renewal-card" aria-labelledby="renewal-card-title">
            <h2 class="renewal-card-title" id="renewal-card-title">{t("renewal.chooseTitle")}</h2>
            <p class="muted">{t("renewal.chooseMessage")}</p>
            <RenewalChooser t={t} locale={locale} commands={commands} cancelLabel={t("common.cancel")} layout="row" onDone={() => setChooserOpen(false)} />
          </section>
        )}

        <button type="button" class="button ghost contact-button" onClick={openContact}>
          <Icon name="bubble" />
          {t("renewalSupport.button")}
        </button>
        {contactOpened && (
          <p class="ok-text sent-note" role="status">
            <Icon name="check" />
            {t("supportInbox.sent")}
          </p>
        )}
      </div>

      <hr class="rule" />
      <RedeemForm t={t} locale={locale} commands={commands} onRedeemed={onRefresh} />
      <InviteCard t={t} commands={commands} />

      {contactOpen && <ContactDialog t={t} commands={commands} onClose={closeContact} />}
    </div>
  );
}
