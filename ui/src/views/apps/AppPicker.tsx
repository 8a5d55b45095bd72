// The picker of installed apps, with a field for a program or folder by path.
import { useEffect, useState } from "preact/hooks";
import { useOwnAction } from "../../actions/useAction";
import type { AppEntry, StateSnapshot } from "../../bus/snapshot";
import type { Commands } from "../../bus/commands";
import type { Translate } from "../../i18n/translate";
import { describeError } from "../../format/errorText";
import { Modal } from "../../ui/Modal";
import { SearchField } from "../../ui/SearchField";
import { AppLabel } from "./AppRow";
import { pickerMatching } from "./appSearch";

const kPathInvalid = "APP_PATH_INVALID";

interface AppPickerProps {
  chosen: readonly AppEntry[];
  t: Translate;
  locale: string;
  commands: Commands;
  onAdded: (snapshot: StateSnapshot) => void;
  onClose: () => void;
}

export function AppPicker({ chosen, t, locale, commands, onAdded, onClose }: AppPickerProps) {
  const [installed, setInstalled] = useState<AppEntry[] | null>(null);
  const [ticked, setTicked] = useState<string[]>([]);
  const [search, setSearch] = useState("");
  const [path, setPath] = useState("");
  // The answer belongs to this picker: after Cancel it closes no later picker and shows nowhere.
  const adding = useOwnAction<StateSnapshot>();

  useEffect(() => {
    let live = true;
    commands.installedApps().then(
      (apps) => live && setInstalled(apps),
      () => live && setInstalled([]),
    );
    return () => void (live = false);
  }, [commands]);

  const add = async (ids: string[], typedPath: string | null) => {
    const outcome = await adding.start(() => commands.addSplitApps(ids, typedPath));
    if (outcome?.ok) onAdded(outcome.value);
  };
  const toggle = (id: string) => setTicked((current) => (current.includes(id) ? current.filter((x) => x !== id) : [...current, id]));

  const shown = installed ? pickerMatching(installed, chosen, search) : [];
  const error = adding.outcome && !adding.outcome.ok ? adding.outcome.failure ?? "" : null;
  const errorLine = error === null ? "" : error === kPathInvalid ? t("linux.apps.pathInvalid") : t("linux.error.generic", describeError(error));

  return (
    <Modal title={t("linux.apps.installed")} wide>
      <SearchField value={search} onValue={setSearch} placeholder={t("macApps.search")} focusOnMount />
      <div class="picker-list">
        {installed === null ? (
          <p class="muted" role="status">{t("linux.apps.loading")}</p>
        ) : shown.length === 0 ? (
          <p class="muted">{t("linux.apps.none")}</p>
        ) : (
          <ul class="rows">
            {shown.map((app) => (
              <li key={app.id} class="list-row">
                <label class="row-main picker-row">
                  <input type="checkbox" checked={ticked.includes(app.id)} onChange={() => toggle(app.id)} />
                  <AppLabel app={app} t={t} locale={locale} />
                </label>
              </li>
            ))}
          </ul>
        )}
      </div>
      <div class="path-row">
        <input
          type="text"
          class="field mono"
          dir={path ? "auto" : undefined}
          spellcheck={false}
          autocomplete="off"
          placeholder={t("linux.apps.pathPlaceholder")}
          aria-label={t("linux.apps.pathPlaceholder")}
          value={path}
          onInput={(event) => setPath((event.target as HTMLInputElement).value)}
        />
        <button type="button" class="button secondary" disabled={adding.running || path.trim() === ""} onClick={() => add([], path)}>
          {t("linux.apps.addPath")}
        </button>
      </div>
      {errorLine && <p class="error-text" role="alert">{errorLine}</p>}
      <div class="row-buttons">
        <button type="button" class="button ghost" onClick={onClose}>
          {t("common.cancel")}
        </button>
        <button type="button" class="button primary" disabled={adding.running || ticked.length === 0} onClick={() => add(ticked, null)}>
          {t("linux.apps.addSelected")}
        </button>
      </div>
    </Modal>
  );
}
