// The settings screen: the page's own look and language, and the state of the system.
import { usePageAction } from "../../actions/useAction";
import { formatBytes } from "../../format/bytes";
import { formatDateTime } from "../../format/dates";
import { isLanguage } from "../../i18n/locale";
import { languagesByOwnName } from "../../i18n/languageNames";
import type { Theme } from "../../shell/appearance";
import { RowText } from "../../ui/RowText";
import { Spinner } from "../../ui/Spinner";
import { SwitchRow } from "../../ui/SwitchRow";
import type { SettingsViewProps } from "../viewProps";

export const kHelperCommand = "sudo systemctl enable --now zorv-vpn-helper";
const kThemes: readonly { theme: Theme; key: string }[] = [
  { theme: "system", key: "settings.theme.system" },
  { theme: "light", key: "settings.theme.light" },
  { theme: "dark", key: "settings.theme.dark" },
];

export default function SettingsView(props: SettingsViewProps) {
  const { snapshot, t, locale, commands, onRun, language, onLanguage, appearance, onAppearance } = props;
  // The password dialog may wait while the user looks elsewhere: coming back finds the install running.
  const installing = usePageAction<void>("installHelper");
  const helperOk = snapshot.helperAvailable && !snapshot.helperOutdated;

  const install = () => void installing.start(() => onRun(() => commands.installHelper(), "installHelper"));

  return (
    <div class="settings-view">
      <h2 class="section-heading" id="theme-heading">{t("settings.theme")}</h2>
      <div class="segmented" role="radiogroup" aria-labelledby="theme-heading">
        {kThemes.map(({ theme, key }) => (
          <label key={theme} class={appearance.theme === theme ? "segment active" : "segment"}>
            <input
              type="radio"
              name="theme"
              class="segment-input"
              value={theme}
              checked={appearance.theme === theme}
              onChange={() => onAppearance({ theme, hidePhoto: appearance.hidePhoto })}
            />
            {t(key)}
          </label>
        ))}
      </div>
      <SwitchRow
        label={t("settings.hideBackgroundImage")}
        checked={appearance.hidePhoto}
        onToggle={() => onAppearance({ theme: appearance.theme, hidePhoto: !appearance.hidePhoto })}
      />

      <hr class="rule" />
      <label class="stack">
        <span class="section-heading">{t("language.title")}</span>
        <select
          class="field"
          value={language}
          onChange={(event) => {
            const value = (event.target as HTMLSelectElement).value;
            onLanguage(isLanguage(value) ? value : "system");
          }}
        >
          <option value="system">{t("language.system")}</option>
          {languagesByOwnName(locale).map(({ code, name }) => (
            <option key={code} value={code} lang={code}>
              {name}
            </option>
          ))}
        </select>
      </label>

      <hr class="rule" />
      <dl class="facts">
        <dt>{t("linux.helper.title")}</dt>
        <dd class="helper-fact">
          {helperOk ? (
            t("linux.helper.ok")
          ) : (
            <>
              <RowText class="error-text">{t(snapshot.helperOutdated ? "linux.helper.outdated" : "linux.helper.missing")}</RowText>
              {snapshot.appimage ? (
                <button type="button" class="button primary small" disabled={installing.running} aria-busy={installing.running ? "true" : undefined} onClick={install}>
                  {installing.running && <Spinner />}
                  {t("linux.helper.install")}
                </button>
              ) : (
                <>
                  <RowText>{t("linux.helper.deb")}</RowText>
                  <RowText class="command" dir="ltr">
                    <code>{kHelperCommand}</code>
                  </RowText>
                </>
              )}
            </>
          )}
        </dd>
        <dt>{t("linux.keyStore.title")}</dt>
        <dd>{t(snapshot.keyStorage === "secretService" ? "linux.keyStore.secretService" : "linux.keyStore.file")}</dd>
        <dt>{t("linux.catalog")}</dt>
        <dd>{snapshot.catalogSyncedAt ? formatDateTime(snapshot.catalogSyncedAt, locale) : t("linux.never")}</dd>
        <dt>{t("linux.usageToday")}</dt>
        <dd>
          <bdi>{formatBytes(snapshot.usageToday, locale)}</bdi>
        </dd>
      </dl>
    </div>
  );
}
