// The back end asks what to do after a location failed or was switched off.
import { usePageAction } from "../../actions/useAction";
import type { Commands } from "../../bus/commands";
import type { ConnectPrompt } from "../../bus/snapshot";
import type { Translate } from "../../i18n/translate";
import { Modal } from "../../ui/Modal";
import type { Runner } from "../../views/viewProps";

interface PromptDialogProps {
  prompt: ConnectPrompt;
  t: Translate;
  commands: Commands;
  onRun: Runner;
  onChooseLocation: () => void;
}

export function PromptDialog({ prompt, t, commands, onRun, onChooseLocation }: PromptDialogProps) {
  // The answers share the connection's run: the dialog stays until a snapshot drops the prompt, so a
  // second press would otherwise select and connect again.
  const connection = usePageAction<void>("connection");
  const run = (action: Parameters<Runner>[0]) => connection.start(() => onRun(action));
  const disabled = prompt.kind === "SERVER_DISABLED";
  const useAuto = () =>
    void run(async () => {
      await commands.select({ mode: "auto" });
      return commands.connect(false);
    });
  const choose = async () => {
    if (await run(() => commands.dismissPrompt())) onChooseLocation();
  };
  return (
    <Modal title={t(disabled ? "location.unavailable.title" : "location.failing.title")}>
      <p class="modal-message">{t(disabled ? "location.unavailable.message" : "location.failing.message", prompt.locationName)}</p>
      <div class="stack">
        <button type="button" class="button primary" disabled={connection.running} onClick={useAuto}>
          {t("location.prompt.useAuto")}
        </button>
        <button type="button" class="button secondary" disabled={connection.running} onClick={choose}>
          {t("location.prompt.choose")}
        </button>
        <button type="button" class="button ghost" disabled={connection.running} onClick={() => void run(() => commands.dismissPrompt())}>
          {t("common.cancel")}
        </button>
      </div>
    </Modal>
  );
}
