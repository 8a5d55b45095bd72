// Writing to support about a renewal: the device's identifier goes along so support can find the payment.
import { useState } from "preact/hooks";
import { useOwnAction } from "../../actions/useAction";
import type { Commands, ContactChannel } from "../../bus/commands";
import { errorText } from "../../format/errorText";
import type { Translate } from "../../i18n/translate";
import { openFirst } from "../../renewal/openFirst";
import { Modal } from "../../ui/Modal";
import { Spinner } from "../../ui/Spinner";

const kChannels: readonly { channel: ContactChannel; labelKey: string }[] = [
  { channel: "email", labelKey: "renewalSupport.email" },
  { channel: "telegram", labelKey: "renewalSupport.telegram" },
  { channel: "whatsapp", labelKey: "renewalSupport.whatsapp" },
];

/** No link of the channel opened. */
const kNotOpened = { notOpened: true };

function contactFailureText(t: Translate, failure: unknown): string {
  if (failure === "DEVICE_ID") return t("renewalSupport.deviceIdUnavailable");
  if (failure === kNotOpened) return t("renewalSupport.openFailed");
  return errorText(t, failure);
}

export function ContactDialog({ t, commands, onClose }: { t: Translate; commands: Commands; onClose: (opened: boolean) => void }) {
  const [text, setText] = useState("");
  // The links belong to this dialog: after Cancel nothing opens, and no later dialog is closed by them.
  const contacting = useOwnAction<void>();
  const { outcome } = contacting;

  const contact = async (channel: ContactChannel) => {
    const done = await contacting.start(
      async (ticket) => {
        const urls = await commands.renewalSupportUrls(channel, text, t("renewalSupport.messagePrefix"), t("renewalSupport.emailSubject"));
        if (!(await openFirst(commands, urls, ticket))) throw kNotOpened;
      },
      "once",
      channel,
    );
    if (done?.ok) onClose(true);
  };

  const placeholder = t("renewalSupport.placeholder");
  return (
    <Modal title={t("renewalSupport.title")}>
      <textarea
        class="field"
        rows={4}
        placeholder={placeholder}
        aria-label={placeholder}
        value={text}
        onInput={(e) => setText(e.currentTarget.value)}
      />
      <div class="stack">
        {kChannels.map(({ channel, labelKey }) => (
          <button
            type="button"
            key={channel}
            class="button secondary"
            disabled={contacting.running}
            aria-busy={contacting.running && contacting.detail === channel ? "true" : undefined}
            onClick={() => contact(channel)}
          >
            {contacting.running && contacting.detail === channel && <Spinner />}
            {t(labelKey)}
          </button>
        ))}
        <button type="button" class="button ghost" onClick={() => onClose(false)}>
          {t("common.cancel")}
        </button>
      </div>
      {outcome && !outcome.ok && (
        <p class="error-text" role="alert">
          {contactFailureText(t, outcome.failure)}
        </p>
      )}
    </Modal>
  );
}
