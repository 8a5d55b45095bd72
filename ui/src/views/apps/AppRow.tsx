// How one app is shown, in the chosen list and in the picker: its letter, name, and path or partial note.
import type { AppEntry } from "../../bus/snapshot";
import type { Translate } from "../../i18n/translate";
import { RowText } from "../../ui/RowText";
import { initialOf } from "./appSearch";

export function AppLabel({ app, t, locale }: { app: AppEntry; t: Translate; locale: string }) {
  return (
    <>
      <span class="letter-square" aria-hidden="true">
        {initialOf(app.name, locale)}
      </span>
      <div class="row-text">
        <RowText class="row-name">
          <bdi>{app.name}</bdi>
        </RowText>
        {app.partial ? (
          <RowText class="row-meta">{t("linux.apps.partial")}</RowText>
        ) : (
          <RowText class="row-meta mono">
            <bdi>{app.path}</bdi>
          </RowText>
        )}
      </div>
    </>
  );
}
