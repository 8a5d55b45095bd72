// What the page shell hands to each view. The views fill in their screens against these props.
import type { Commands } from "../bus/commands";
import type { ImportRequest, StateSnapshot } from "../bus/snapshot";
import type { Language, LanguageSetting } from "../i18n/locale";
import type { Translate } from "../i18n/translate";
import type { Appearance } from "../shell/appearance";

export type ViewId = "connection" | "locations" | "apps" | "subscription" | "settings" | "help" | "import";

/**
 * Runs an action of one or more commands; its snapshot replaces the page's, its failure fills the banner
 * unless a newer run of the same lane has started since. A command that outlives its view (an install
 * waiting for the password) runs in a lane of its own, so a quick command meanwhile does not hide its failure.
 */
export type Runner = (action: () => Promise<StateSnapshot>, lane?: string) => Promise<void>;

export interface PageProps {
  snapshot: StateSnapshot;
  t: Translate;
  locale: Language;
  commands: Commands;
  onRun: Runner;
}

export interface ConnectionViewProps extends PageProps {
  onNavigate: (view: ViewId) => void;
  onOpenRenewal: () => void;
  onReport: () => void;
}

export interface LocationsViewProps extends PageProps {
  onDone: () => void;
  onImport: () => void;
}

export type AppsViewProps = PageProps;

export interface SubscriptionViewProps extends PageProps {
  onRefresh: () => void;
}

export interface SettingsViewProps extends PageProps {
  language: LanguageSetting;
  onLanguage: (setting: LanguageSetting) => void;
  appearance: Appearance;
  onAppearance: (appearance: Appearance) => void;
}

export type HelpRequest = "PROBLEM";

export interface HelpViewProps extends PageProps {
  onRefresh: () => void;
  pendingRequest: HelpRequest | null;
  onRequestTaken: () => void;
}

export interface ImportViewProps extends PageProps {
  pendingRequest: ImportRequest | null;
  /** With a snapshot the import was stored (show the connection); without one the user gave up. */
  onDone: (snapshot: StateSnapshot | null) => void;
  /** The handed-over request was stored, whether or not the screen still waited for it. */
  onRequestStored: (request: ImportRequest) => void;
}
