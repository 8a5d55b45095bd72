// The split tunnelling screen: the switch, the chosen apps, the region's recommendation and the picker.
import { useState } from "preact/hooks";
import { usePageAction } from "../../actions/useAction";
import { Icon } from "../../ui/icons";
import { SearchField } from "../../ui/SearchField";
import { SwitchRow } from "../../ui/SwitchRow";
import type { AppsViewProps } from "../viewProps";
import { AppPicker } from "./AppPicker";
import { AppLabel } from "./AppRow";
import { chosenMatching } from "./appSearch";

export default function AppsView({ snapshot, t, locale, commands, onRun }: AppsViewProps) {
  const { enabled, apps, recommendation } = snapshot.split;
  const [search, setSearch] = useState("");
  const [pickerOpen, setPickerOpen] = useState(false);
  const matching = chosenMatching(apps, search);
  // One answer at a time, also after leaving and coming back: a second would answer a closed question.
  const answering = usePageAction<void>("splitRecommendation");
  const answer = (accept: boolean) => void answering.start(() => onRun(() => commands.answerSplitRecommendation(accept)));

  return (
    <div class="apps-view">
      {recommendation.length > 0 && (
        <section class="card recommend-card" aria-labelledby="recommend-title">
          <h2 class="recommend-title" id="recommend-title">
            <Icon name="star" />
            {t("macApps.recommend.title")}
          </h2>
          <p>{t("linux.apps.recommendMessage", recommendation.length)}</p>
          <p class="small-note">{recommendation.map((app) => app.name).join(", ")}</p>
          <div class="row-buttons start">
            <button type="button" class="button primary small" disabled={answering.running} onClick={() => answer(true)}>
              {t("macApps.recommend.accept")}
            </button>
            <button type="button" class="button secondary small" disabled={answering.running} onClick={() => answer(false)}>
              {t("macApps.recommend.decline")}
            </button>
          </div>
        </section>
      )}

      <SwitchRow label={t("macApps.enable")} checked={enabled} onToggle={() => onRun(() => commands.setSplitEnabled(!enabled))} />
      <p class="muted">{t(enabled ? "linux.apps.hintOn" : "linux.apps.hintOff")}</p>

      <div class="search-row">
        <SearchField value={search} onValue={setSearch} placeholder={t("macApps.search")} />
        <button type="button" class="button secondary" onClick={() => setPickerOpen(true)}>
          <Icon name="plus" />
          {t("macApps.add")}
        </button>
      </div>
      <p class="section-heading">{t("macApps.selectedCount", apps.length)}</p>

      {apps.length === 0 ? (
        <div class="card empty-card">
          <Icon name="apps" size={30} />
          <p class="empty-title">{t("macApps.empty.title")}</p>
          <p class="muted">{t("macApps.empty.message")}</p>
        </div>
      ) : matching.length === 0 ? (
        <p class="muted empty-note">{t("route.searchEmpty")}</p>
      ) : (
        <ul class="rows">
          {matching.map((app) => (
            <li key={app.id} class="list-row app-row" data-id={app.id}>
              <AppLabel app={app} t={t} locale={locale} />
              <button
                type="button"
                class="icon-button small ghost danger-action"
                aria-label={t("macApps.removeApp", app.name)}
                title={t("macApps.remove")}
                onClick={() => onRun(() => commands.removeSplitApp(app.id))}
              >
                <Icon name="minus" />
              </button>
            </li>
          ))}
        </ul>
      )}
      <p class="small-note">{t("linux.apps.limitation")}</p>

      {pickerOpen && (
        <AppPicker
          chosen={apps}
          t={t}
          locale={locale}
          commands={commands}
          onAdded={(next) => {
            setPickerOpen(false);
            void onRun(() => Promise.resolve(next));
          }}
          onClose={() => setPickerOpen(false)}
        />
      )}
    </div>
  );
}
