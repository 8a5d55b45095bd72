import { Icon } from "../../ui/icons";
import type { Translate } from "../../i18n/translate";
import type { PowerModel } from "./connectionModel";

/** `busy`: the status is changing, or a press's command has not answered yet; either way a press waits. */
export function PowerButton({ model, busy, t, onPress }: { model: PowerModel; busy: boolean; t: Translate; onPress: () => void }) {
  const classes = ["power", model.connected ? "on" : "", busy ? "busy" : ""].filter(Boolean).join(" ");
  return (
    <div class="power-wrap">
      <span class={busy ? "power-ring spinning" : "power-ring"} aria-hidden="true" />
      <button
        type="button"
        class={classes}
        disabled={model.disabled || busy}
        aria-busy={busy ? "true" : undefined}
        aria-label={t(model.labelKey)}
        title={t(model.labelKey)}
        onClick={onPress}
      >
        <Icon name="power" size={64} />
      </button>
    </div>
  );
}
