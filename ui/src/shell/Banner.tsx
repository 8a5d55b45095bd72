import type { Translate } from "../i18n/translate";
import { RowText } from "../ui/RowText";

export function Banner({ text, t, onClose }: { text: string; t: Translate; onClose: () => void }) {
  return (
    <div class="banner" role="alert">
      <RowText class="banner-text">{text}</RowText>
      <button type="button" class="banner-close" aria-label={t("common.close")} title={t("common.close")} onClick={onClose}>
        ×
      </button>
    </div>
  );
}
