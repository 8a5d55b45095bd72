// Referral figures and the invitation to copy.
import { useEffect, useState } from "preact/hooks";
import type { Commands } from "../../bus/commands";
import type { ReferralSummary } from "../../bus/snapshot";
import type { Translate } from "../../i18n/translate";
import { copyInvitation } from "../../invite/invitation";
import { InviteButton } from "../../invite/InviteButton";
import { RowText } from "../../ui/RowText";
import { useCopiedMark } from "../../ui/useCopiedMark";

const count = (value: unknown) => (typeof value === "number" ? value : 0);

export function InviteCard({ t, commands }: { t: Translate; commands: Commands }) {
  // The back end answers null when it cannot sign in; the figures then stay at 0.
  const [figures, setFigures] = useState<ReferralSummary | null>(null);
  const [copied, setCopied] = useCopiedMark<true>();

  useEffect(() => {
    let live = true;
    commands.referralSummary().then(
      (answer) => live && setFigures(answer),
      () => {},
    );
    return () => void (live = false);
  }, [commands]);

  const copy = async () => setCopied((await copyInvitation(t)) || null);

  return (
    <section class="card invite-card" aria-labelledby="invite-title">
      <h2 class="invite-title" id="invite-title">{t("invite.title")}</h2>
      <div class="invite-figures">
        <RowText>{t("referral.friendsCount", count(figures?.successfulReferrals))}</RowText>
        <RowText>{t("referral.bonusDaysCount", count(figures?.bonusDaysEarned))}</RowText>
      </div>
      <InviteButton t={t} copied={copied !== null} onCopy={copy} class="button secondary small invite-copy" />
    </section>
  );
}
