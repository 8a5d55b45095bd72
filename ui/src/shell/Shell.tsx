// The root of the page: the latest snapshot, polling, the command runner, the sidebar and the dialogs.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { ActionBoard } from "../actions/actionBoard";
import { PageActions } from "../actions/useAction";
import type { Commands } from "../bus/commands";
import type { ConnectionStatus, ImportRequest, StateSnapshot } from "../bus/snapshot";
import { errorText } from "../format/errorText";
import { chooseLocale, isRightToLeft, writeLanguageSetting, type LanguageSetting } from "../i18n/locale";
import type { HelpRequest, Runner, ViewId } from "../views/viewProps";
import { isDarkTheme, writeAppearance, type Appearance } from "./appearance";
import { EMBEDDED_PHOTOS, LOGO_URL } from "./artwork";
import { Backdrop } from "./Backdrop";
import { Banner } from "./Banner";
import { ExpiryDialog, RenewalDialog } from "./dialogs/RenewalDialogs";
import { PromptDialog } from "./dialogs/PromptDialog";
import { expiryDismissKey, expiryKind, shouldShowExpiry } from "./expiry";
import { LatestStatus } from "./latestStatus";
import { choosePhoto, nextPhotoContext, type PhotoContext } from "./photoContext";
import { sameJson } from "./sameJson";
import { Sidebar } from "./Sidebar";
import { useSystemDark } from "./useSystemDark";
import { useTranslate } from "./useTranslate";
import { ViewArea } from "./ViewArea";

export const kPollIntervalMs = 2000;
const kSubscriptionError = "NO_ACTIVE_SUBSCRIPTION";

export interface ShellProps {
  commands: Commands;
  win: Window;
  storage: Storage | undefined;
  initialLanguage: LanguageSetting;
  initialAppearance: Appearance;
}

export function Shell({ commands, win, storage, initialLanguage, initialAppearance }: ShellProps) {
  const [language, setLanguage] = useState(initialLanguage);
  const [appearance, setAppearance] = useState(initialAppearance);
  const systemDark = useSystemDark(win);
  const loaded = useTranslate(chooseLocale(language, win.navigator.languages ?? [win.navigator.language]));
  const dark = isDarkTheme(appearance.theme, systemDark);

  const [view, setView] = useState<ViewId>("connection");
  const [snapshot, setSnapshot] = useState<StateSnapshot | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [renewalOpen, setRenewalOpen] = useState(false);
  const [pendingImport, setPendingImport] = useState<ImportRequest | null>(null);
  const [pendingHelp, setPendingHelp] = useState<HelpRequest | null>(null);
  const [dismissedExpiry, setDismissedExpiry] = useState<ReadonlySet<string>>(() => new Set());
  const [, setClockTick] = useState(0);
  const photoContext = useRef<PhotoContext | null>(null);
  // The commands the views start, kept here so that a view opened again finds its command still running.
  const [actions] = useState(() => new ActionBoard());
  const status = useRef<ConnectionStatus>("idle");
  const [latestStatus] = useState(() => () => status.current);
  // The runner's own: each run replaces the last of its lane, so only the newest run's failure reaches the banner.
  const [runs] = useState(() => new ActionBoard());

  // An answer equal to the one shown keeps the old object, so an unchanged poll renders nothing.
  const applySnapshot = useCallback((next: StateSnapshot) => {
    setSnapshot((current) => (current !== null && sameJson(current, next) ? current : next));
  }, []);

  const refresh = useCallback(() => {
    commands.getState().then(applySnapshot, () => {});
  }, [commands, applySnapshot]);

  const run: Runner = useCallback(
    async (action, lane = "run") => {
      setFailure(null);
      const outcome = await runs.start(
        lane,
        async () => {
          // Answers come in the back end's order, so an older run's snapshot is still the newer state.
          const next = await action();
          applySnapshot(next);
          if (next.connection.errorCode === kSubscriptionError) setRenewalOpen(true);
        },
        "replace",
      );
      if (outcome && !outcome.ok) setFailure(outcome.failure === undefined ? "undefined" : outcome.failure);
    },
    [runs, applySnapshot],
  );

  const takeImport = useCallback((request: ImportRequest) => {
    setPendingImport(request);
    setView("import");
  }, []);

  useEffect(() => {
    commands.launchArgument().then((request) => request && takeImport(request), () => {});
    let unlisten: (() => void) | undefined;
    let live = true;
    commands.onOpenLink(takeImport).then(
      (stop) => (live ? (unlisten = stop) : stop()),
      () => {},
    );
    refresh();
    const poll = win.setInterval(refresh, kPollIntervalMs);
    const onFocus = () => commands.refreshIfStale().then(applySnapshot, () => {});
    win.addEventListener("focus", onFocus);
    return () => {
      live = false;
      unlisten?.();
      win.clearInterval(poll);
      win.removeEventListener("focus", onFocus);
    };
  }, [commands, win, refresh, applySnapshot, takeImport]);

  const locale = loaded?.locale;
  useEffect(() => {
    if (!locale) return;
    const root = win.document.documentElement;
    root.lang = locale;
    root.dir = isRightToLeft(locale) ? "rtl" : "ltr";
    root.dataset.theme = dark ? "dark" : "light";
  }, [win, locale, dark]);

  // Time alone can turn "ends soon" into "ended" while the snapshot stays the same.
  const endsAtMs = snapshot ? Date.parse(snapshot.subscriptionEndsAt ?? "") : NaN;
  useEffect(() => {
    const wait = endsAtMs - Date.now();
    if (!(wait > 0) || wait > 2 ** 31 - 1) return;
    const timer = win.setTimeout(() => setClockTick((tick) => tick + 1), wait + 1);
    return () => win.clearTimeout(timer);
  }, [win, endsAtMs]);

  const changeLanguage = useCallback(
    (setting: LanguageSetting) => {
      writeLanguageSetting(storage, setting);
      setLanguage(setting);
    },
    [storage],
  );
  const changeAppearance = useCallback(
    (next: Appearance) => {
      writeAppearance(storage, next);
      setAppearance(next);
    },
    [storage],
  );
  const openRenewal = useCallback(() => setRenewalOpen(true), []);
  const report = useCallback(() => {
    setPendingHelp("PROBLEM");
    setView("help");
  }, []);
  const importDone = useCallback(
    (result: StateSnapshot | null) => {
      setPendingImport(null);
      if (result) {
        applySnapshot(result);
        setView("connection");
      } else {
        setView("locations");
      }
    },
    [applySnapshot],
  );

  // A request stored by a save the screen no longer waited for must not be checked again; a newer one stays.
  const importStored = useCallback((request: ImportRequest) => setPendingImport((pending) => (pending === request ? null : pending)), []);

  if (!snapshot || !loaded) {
    return <div class="loading">Zorv VPN…</div>;
  }
  const { t } = loaded;
  status.current = snapshot.connection.status;
  const now = Date.now();
  photoContext.current = nextPhotoContext(photoContext.current, snapshot);
  const photo = choosePhoto(photoContext.current, dark, appearance.hidePhoto, EMBEDDED_PHOTOS, commands.assetUrl);
  const bannerText = failure === null ? "" : errorText(t, failure);
  const expiry = shouldShowExpiry(snapshot, now, dismissedExpiry, renewalOpen);
  const closeExpiry = () => {
    const kind = expiryKind(snapshot, now);
    if (kind) setDismissedExpiry((set) => new Set(set).add(expiryDismissKey(kind, snapshot)));
  };

  return (
    <PageActions.Provider value={actions}>
      <LatestStatus.Provider value={latestStatus}>
        <div class={`shell ${snapshot.connection.status}`}>
          <Backdrop photoUrl={photo} />
          <Sidebar view={view} supportUnread={snapshot.supportUnread} appVersion={snapshot.appVersion} logoUrl={LOGO_URL} t={t} onNavigate={setView} />
          <main class="content">
            {bannerText && <Banner text={bannerText} t={t} onClose={() => setFailure(null)} />}
            <ViewArea
              view={view}
              page={{ snapshot, t, locale: loaded.locale, commands, onRun: run }}
              onNavigate={setView}
              onOpenRenewal={openRenewal}
              onReport={report}
              onRefresh={refresh}
              language={language}
              onLanguage={changeLanguage}
              appearance={appearance}
              onAppearance={changeAppearance}
              pendingHelp={pendingHelp}
              onHelpTaken={() => setPendingHelp(null)}
              pendingImport={pendingImport}
              onImportDone={importDone}
              onImportStored={importStored}
            />
          </main>
          {snapshot.prompt && (
            <PromptDialog prompt={snapshot.prompt} t={t} commands={commands} onRun={run} onChooseLocation={() => setView("locations")} />
          )}
          {expiry && <ExpiryDialog kind={expiry} t={t} locale={loaded.locale} commands={commands} onClose={closeExpiry} />}
          {renewalOpen && <RenewalDialog t={t} locale={loaded.locale} commands={commands} onClose={() => setRenewalOpen(false)} />}
        </div>
      </LatestStatus.Provider>
    </PageActions.Provider>
  );
}
