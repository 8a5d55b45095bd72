// A support message on its way outlives the dialog that sent it, so the dialog opened again or the
// help view shows how it ended; a refused message carries its text back to the box.
import type { Commands, SupportKind } from "../../bus/commands";
import type { SupportConversation } from "../../bus/snapshot";
import type { Translate } from "../../i18n/translate";
import { kMaxSupportChars } from "./supportText";

export interface SentMessage {
  text: string;
  conversation: SupportConversation;
}

/** A refused send with what it sent: the user gets the text back instead of writing it again. */
export class UnsentMessage {
  readonly kind: SupportKind;
  readonly text: string;
  readonly failure: unknown;

  constructor(kind: SupportKind, text: string, failure: unknown) {
    this.kind = kind;
    this.text = text;
    this.failure = failure;
  }
}

export async function sendSupportMessage(commands: Commands, kind: SupportKind, text: string): Promise<SentMessage> {
  try {
    return { text, conversation: await commands.supportSend(kind, text) };
  } catch (failure) {
    throw new UnsentMessage(kind, text, failure);
  }
}

// A local refusal of the text is no connection trouble: only the service's failures say "check your connection".
export function sendFailureText(t: Translate, refused: unknown): string {
  const failure = refused instanceof UnsentMessage ? refused.failure : refused;
  if (failure === "RATE_LIMITED") return t("supportInbox.rateLimited");
  if (failure === "INVALID_MESSAGE") return t("linux.supportInbox.invalidMessage", kMaxSupportChars);
  return t("supportInbox.sendFailed");
}
