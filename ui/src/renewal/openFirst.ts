import type { RunTicket } from "../actions/actionBoard";
import type { Commands } from "../bus/commands";

/** Opens the first link that the desktop accepts; false when none opened, or once `ticket` was dropped. */
export async function openFirst(commands: Commands, urls: readonly string[], ticket?: RunTicket): Promise<boolean> {
  for (const url of urls) {
    // The user cancelled while the links were fetched or an earlier one failed: open nothing.
    if (ticket && !ticket.isCurrent()) return false;
    try {
      await commands.openUrl(url);
      return true;
    } catch {
      // The next link may open where this one did not (a tg: link without Telegram installed).
    }
  }
  return false;
}
