// The first view: the power button, the status, what will be connected, and advice after a failure.
import { useEffect, useState } from "preact/hooks";
import { usePageAction } from "../../actions/useAction";
import type { ConnectionViewProps } from "../viewProps";
import { useLocationsRefresh } from "../locations/useLocationsRefresh";
import { adviceFor, type AdviceAction } from "./advice";
import { AdviceCard } from "./AdviceCard";
import { isBusy, isSubscriptionEnded, pillClass, powerModel, selectorModel, statusTextKey } from "./connectionModel";
import { kEmptyTally, offersReport, tallyConnectAnswer, tallyFailure } from "./failureTally";
import { PowerButton } from "./PowerButton";
import { Selector } from "./Selector";
import { StatusPill } from "./StatusPill";

export default function ConnectionView(props: ConnectionViewProps) {
  const { snapshot, t, locale, commands, onRun, onNavigate, onOpenRenewal, onReport } = props;
  const { status, errorCode } = snapshot.connection;
  const [dismissedAdvice, setDismissedAdvice] = useState<string | null>(null);
  const [tally, setTally] = useState(kEmptyTally);
  // Every press that connects shares one run with the prompt's: a second one waits for the first's answer.
  const connection = usePageAction<void>("connection");

  useEffect(() => {
    setTally((current) => tallyFailure(current, status, errorCode, Date.now()));
  }, [status, errorCode]);

  const now = Date.now();
  const advice = adviceFor(snapshot);
  const adviceShown = advice !== null && advice.key !== dismissedAdvice;
  const power = powerModel(snapshot);
  const selector = selectorModel(snapshot, t, locale);
  const ended = isSubscriptionEnded(snapshot, now);
  const retrySelected = snapshot.selection.mode === "location";

  // Every connect is counted from its own answer too: one that fails within a poll is never seen changing.
  const connect = async (retry: boolean) => {
    const startedMs = Date.now();
    const answer = await commands.connect(retry);
    const endedMs = Date.now();
    setTally((current) => tallyConnectAnswer(current, answer.connection.status, answer.connection.errorCode, startedMs, endedMs));
    return answer;
  };

  const { refresh: refreshLocations } = useLocationsRefresh(snapshot, commands, onRun);
  const runConnection = (action: Parameters<typeof onRun>[0]) => void connection.start(() => onRun(action));
  const press = () => runConnection(() => (power.connected ? commands.disconnect() : connect(power.retrySelectedLocation)));

  const act = (action: AdviceAction) => {
    if (advice) setDismissedAdvice(advice.key);
    switch (action) {
      case "retry":
        return runConnection(() => connect(retrySelected));
      case "selectAuto":
        return runConnection(async () => {
          await commands.select({ mode: "auto" });
          return connect(false);
        });
      case "chooseLocation":
      case "myConfigs":
        return onNavigate("locations");
      case "chooseZorvLocation":
        onNavigate("locations");
        return onRun(() => commands.select({ mode: "auto" }));
      case "refreshLocations":
        // The list's own refresh: Locations shows it running, and a failure as its notice.
        refreshLocations();
        return onNavigate("locations");
      case "renewSubscription":
        return onOpenRenewal();
      case "addConfig":
        return onNavigate("import");
      case "openSettings":
        return onNavigate("settings");
    }
  };

  return (
    <div class="connection-view">
      <PowerButton model={power} busy={isBusy(snapshot) || connection.running} t={t} onPress={press} />
      <StatusPill
        text={t(statusTextKey(snapshot, now))}
        tone={pillClass(snapshot, adviceShown)}
        onRenew={ended && status !== "connected" ? onOpenRenewal : null}
        t={t}
      />
      {selector.visible && <Selector model={selector} onOpen={() => onNavigate("locations")} />}
      <div class="notes">
        {!snapshot.helperAvailable && !adviceShown && (
          <section class="card advice helper-card" role="status">
            <p class="advice-title">{t("linux.helper.missing")}</p>
            <p class="muted">{t("linux.helper.tip")}</p>
            <div class="advice-actions">
              <button type="button" class="button secondary small" onClick={() => onNavigate("settings")}>
                {t("troubleshooting.action.openSettings")}
              </button>
            </div>
          </section>
        )}
        {advice && adviceShown && (
          <AdviceCard
            advice={advice}
            offerReport={offersReport(tally)}
            connecting={connection.running}
            t={t}
            onAction={act}
            onDismiss={() => setDismissedAdvice(advice.key)}
            onReport={onReport}
          />
        )}
      </div>
    </div>
  );
}
