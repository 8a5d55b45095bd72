// Texts inside flex and grid rows. WebKitGTK's accessibility tree leaves out a <span> child of a flex
// or grid box together with its text (even one made a block by CSS): a status pill or a banner built
// from spans reads as empty to a screen reader. A <div> of its own keeps the text in the tree, so every
// text that sits straight inside such a row goes through these.
import type { ComponentChildren } from "preact";

/** One text of a flex or grid row, in a block element of its own. */
export function RowText({ class: className, id, dir, children }: { class?: string; id?: string; dir?: "ltr" | "rtl" | "auto"; children: ComponentChildren }) {
  return (
    <div class={className} id={id} dir={dir}>
      {children}
    </div>
  );
}

/** A label and its value on one line, after an optional icon; each readable on its own. */
export function LabelValue({ icon, label, value, valueClass }: { icon?: ComponentChildren; label: string; value: ComponentChildren; valueClass?: string }) {
  return (
    <div class="label-value">
      {icon}
      <RowText class="label-value-label">{label}</RowText>
      <RowText class={valueClass ? `label-value-value ${valueClass}` : "label-value-value"}>{value}</RowText>
    </div>
  );
}
