// The current view: the connection view fills the area, every other view sits in a card under its title.
import type { ImportRequest, StateSnapshot } from "../bus/snapshot";
import type { LanguageSetting } from "../i18n/locale";
import ConnectionView from "../views/connection/ConnectionView";
import { lazyView } from "../views/lazyView";
import type { HelpRequest, PageProps, ViewId } from "../views/viewProps";
import type { Appearance } from "./appearance";
import { viewTitleKey } from "./Sidebar";

const LocationsView = lazyView(() => import("../views/locations/LocationsView"));
const AppsView = lazyView(() => import("../views/apps/AppsView"));
const SubscriptionView = lazyView(() => import("../views/subscription/SubscriptionView"));
const SettingsView = lazyView(() => import("../views/settings/SettingsView"));
const HelpView = lazyView(() => import("../views/help/HelpView"));
const ImportView = lazyView(() => import("../views/import/ImportView"));

interface ViewAreaProps {
  view: ViewId;
  page: PageProps;
  onNavigate: (view: ViewId) => void;
  onOpenRenewal: () => void;
  onReport: () => void;
  onRefresh: () => void;
  language: LanguageSetting;
  onLanguage: (setting: LanguageSetting) => void;
  appearance: Appearance;
  onAppearance: (appearance: Appearance) => void;
  pendingHelp: HelpRequest | null;
  onHelpTaken: () => void;
  pendingImport: ImportRequest | null;
  onImportDone: (snapshot: StateSnapshot | null) => void;
  onImportStored: (request: ImportRequest) => void;
}

function viewBody(p: ViewAreaProps) {
  const { page } = p;
  switch (p.view) {
    case "connection":
      return null;
    case "locations":
      return <LocationsView {...page} onDone={() => p.onNavigate("connection")} onImport={() => p.onNavigate("import")} />;
    case "apps":
      return <AppsView {...page} />;
    case "subscription":
      return <SubscriptionView {...page} onRefresh={p.onRefresh} />;
    case "settings":
      return <SettingsView {...page} language={p.language} onLanguage={p.onLanguage} appearance={p.appearance} onAppearance={p.onAppearance} />;
    case "help":
      return <HelpView {...page} onRefresh={p.onRefresh} pendingRequest={p.pendingHelp} onRequestTaken={p.onHelpTaken} />;
    case "import":
      return <ImportView {...page} pendingRequest={p.pendingImport} onDone={p.onImportDone} onRequestStored={p.onImportStored} />;
  }
}

export function ViewArea(props: ViewAreaProps) {
  const { view, page } = props;
  if (view === "connection") {
    return <ConnectionView {...page} onNavigate={props.onNavigate} onOpenRenewal={props.onOpenRenewal} onReport={props.onReport} />;
  }
  return (
    <section class="page-card" data-view={view} key={view}>
      <h1 class="page-title">{page.t(viewTitleKey(view))}</h1>
      <div class="page-body">{viewBody(props)}</div>
    </section>
  );
}
