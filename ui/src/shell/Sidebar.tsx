import type { Translate } from "../i18n/translate";
import { Icon, type IconName } from "../ui/icons";
import { pure } from "../ui/pure";
import { RowText } from "../ui/RowText";
import type { ViewId } from "../views/viewProps";

const kMainViews: readonly { id: ViewId; titleKey: string; icon: IconName }[] = [
  { id: "connection", titleKey: "desktop.connection", icon: "power" },
  { id: "locations", titleKey: "route.title", icon: "pin" },
  { id: "apps", titleKey: "macApps.title", icon: "apps" },
  { id: "subscription", titleKey: "homeMenu.subscription", icon: "star" },
  { id: "settings", titleKey: "homeMenu.settings", icon: "gear" },
  { id: "help", titleKey: "homeMenu.help", icon: "info" },
];

export const kImportView = { id: "import" as const, titleKey: "configImport.title", icon: "plus" as const };

export function viewTitleKey(view: ViewId): string {
  return view === "import" ? kImportView.titleKey : kMainViews.find((v) => v.id === view)!.titleKey;
}

interface SidebarProps {
  view: ViewId;
  supportUnread: number;
  appVersion: string;
  logoUrl: string | undefined;
  t: Translate;
  onNavigate: (view: ViewId) => void;
}

function NavButton({ id, titleKey, icon, active, badge, t, onNavigate }: {
  id: ViewId; titleKey: string; icon: IconName; active: boolean; badge: number; t: Translate; onNavigate: (view: ViewId) => void;
}) {
  return (
    <button type="button" class={active ? "nav-button active" : "nav-button"} aria-current={active ? "page" : undefined} data-view={id} onClick={() => onNavigate(id)}>
      <Icon name={icon} />
      <span class="nav-title">{t(titleKey)}</span>
      {badge > 0 && <span class="badge">{badge}</span>}
    </button>
  );
}

function SidebarBody({ view, supportUnread, appVersion, logoUrl, t, onNavigate }: SidebarProps) {
  return (
    <nav class="sidebar">
      <div class="brand">
        {logoUrl && <img class="brand-logo" src={logoUrl} alt="" width={32} height={32} />}
        <RowText class="brand-name">{t("app.name")}</RowText>
      </div>
      <div class="nav-group">
        {kMainViews.map((entry) => (
          <NavButton key={entry.id} {...entry} active={view === entry.id} badge={entry.id === "help" ? supportUnread : 0} t={t} onNavigate={onNavigate} />
        ))}
      </div>
      <div class="nav-gap" />
      <div class="nav-group">
        <NavButton {...kImportView} active={view === kImportView.id} badge={0} t={t} onNavigate={onNavigate} />
      </div>
      <p class="version">{t("desktop.version", appVersion)}</p>
    </nav>
  );
}

export const Sidebar = pure(SidebarBody);
