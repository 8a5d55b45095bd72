import { useId } from "preact/hooks";
import { RowText } from "./RowText";

/** A label and an on/off switch that screen readers announce under that label. */
export function SwitchRow({ label, checked, onToggle }: { label: string; checked: boolean; onToggle: () => void }) {
  const labelId = useId();
  return (
    <div class="switch-row">
      <RowText id={labelId}>{label}</RowText>
      <button type="button" role="switch" class="switch" aria-checked={checked} aria-labelledby={labelId} onClick={onToggle} />
    </div>
  );
}
