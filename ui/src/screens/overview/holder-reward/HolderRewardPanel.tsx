// What a mining wallet earns: the share of the miner cut its holdings earn,
// the income of the span, the way to the next and the full bracket, the tier
// mix and the service standing. Shows nothing for a wallet that does not
// mine.
import type { ReactNode } from 'react';
import { useEngineState } from '../../../bridge';
import { HintText } from '../../../widgets/HintText';
import { holderRewardView, type HolderRewardView } from './holder-reward-view';
import { useHolderReward } from './use-holder-reward';
import './holder-reward.css';

const HINTS = {
  mined:
    'Miner cut the coinbases actually paid this address over the span shown, after the holder-reward and tier brackets. This is what reached the wallet.',
  escrow:
    'Escrow slice that accrued to this address over the window. CSV-locked, and still forfeitable to a service penalty until it is claimed — earned, but not yet in hand.',
  inference:
    'Inference rewards routed to this address over the window — won by serving an inference, not by producing a block. Outside the base entitlement, so the brackets never scale it.',
  burned:
    'Entitlement minus what was paid, over the same span as Mined: the shortfall the holder-reward and tier brackets destroyed. Raising the bracket is what shrinks this.',
  payoutRate:
    'Share of the base entitlement that actually reached the wallet, over the span above. The holder bracket is only one of the two multipliers — the rest of the gap is the model-tier bracket and the service-standing gate.',
  tierRate:
    'Model-tier bracket, weighted by how much of your production came from each tier. The other multiplier on the miner cut, alongside the holder bracket above.',
  base: 'Sum of the base, un-scaled miner cuts of the blocks this address was paid for — the ceiling the two brackets scale down from.',
  effective: 'Coin-age effective balance: coins younger than the maturity window count at a prorata of their age.',
  fullBracket: 'Effective balance at which the top rung is reached',
  suspended: "While suspended the ENTIRE miner cut of this identity's blocks is burned — not reduced, burned.",
  misses:
    'Consecutive unanswered inference requests standing against this identity. Resets on a served response or an executed suspension — never by waiting.',
  escrowBurned:
    'Escrow already forfeited by a finality-deep miss. This is locked collateral you have lost, not a reduced reward.',
  strikes:
    "Strikes over this identity's whole life. Kept apart from the consecutive count, which resets — this one does not, and probation is judged on standing.",
};

function Line({ label, hint, value, tone }: { label: string; hint?: string; value: ReactNode; tone?: string }) {
  return (
    <div className="hr-line">
      <dt>{hint ? <HintText hint={hint}>{label}</HintText> : label}</dt>
      <dd className={tone ? `tone-${tone}` : undefined}>{value}</dd>
    </div>
  );
}

function Bar({ percent, label }: { percent: number; label: string }) {
  return (
    <div className="hr-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent} aria-label={label}>
      <div className="hr-bar-fill" style={{ width: `${percent}%` }} />
    </div>
  );
}

export function HolderRewardPanel() {
  const { networkId, nodeDaa } = useEngineState();
  const { reward, standing } = useHolderReward();
  const view = holderRewardView(reward, standing, { networkId, nodeDaa });
  return view ? <HolderRewardDetails view={view} /> : null;
}

export function HolderRewardDetails({ view }: { view: HolderRewardView }) {
  const { income, standing, next } = view;
  return (
    <section className="holder-reward" aria-labelledby="holder-reward-title">
      <header className="hr-head">
        <h3 id="holder-reward-title">Holder reward</h3>
        <span className="hr-window">{view.windowLabel}</span>
      </header>
      <p className="hr-bracket">
        <span className={`hr-bracket-value${view.bracketFull ? ' tone-good' : ''}`}>{view.bracket}</span>
        <span className="hr-bracket-label">OF MINER CUT</span>
      </p>
      <dl className="hr-lines">
        {income && (
          <>
            <Line label={`Mined (${view.span})`} hint={HINTS.mined} value={income.mined} />
            {income.escrow && <Line label="+ escrow (locked)" hint={HINTS.escrow} value={income.escrow} />}
            {income.inference && <Line label="+ inference" hint={HINTS.inference} value={income.inference} />}
            <Line
              label={`Burned (${view.span})`}
              hint={HINTS.burned}
              value={income.burned}
              tone={income.burnedAboveZero ? 'warning' : undefined}
            />
            {income.payoutRate && <Line label={`Payout rate (${view.span})`} hint={HINTS.payoutRate} value={income.payoutRate} />}
            {income.tierRate && <Line label="Tier (weighted)" hint={HINTS.tierRate} value={income.tierRate} />}
          </>
        )}
        <Line label="Base entitlement" hint={HINTS.base} value={view.baseEntitlement} />
        <Line label="Held / production" value={`${view.heldRatio}× (${view.fullRatio}× = full)`} />
        <Line
          label="Effective balance"
          hint={HINTS.effective}
          value={
            view.fullBracketBalance ? (
              <>
                {view.effectiveBalance} /{' '}
                <HintText hint={HINTS.fullBracket}>{view.fullBracketBalance.replace(/ TVO$/, '')}</HintText> TVO
              </>
            ) : (
              view.effectiveBalance
            )
          }
        />
      </dl>
      {view.fullBracketPercent !== null && (
        <div className="hr-progress">
          <Bar percent={view.fullBracketPercent} label="Balance needed for a full bracket" />
          <p>{view.fullBracketPercent}% of the balance needed for a full bracket</p>
        </div>
      )}
      {view.tierMix && (
        <div className="hr-group">
          <h4>Tier mix ({view.span})</h4>
          <ul className="hr-tiers">
            {view.tierMix.map((tier) => (
              <li key={tier.name}>
                <span>
                  {tier.name} <span className="muted">{tier.pays}</span>
                </span>
                <span>{tier.share}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
      {standing && (
        <div className="hr-group">
          <h4>Service standing</h4>
          <dl className="hr-lines">
            {standing.suspendedUntil && (
              <Line label="Suspended until DAA" hint={HINTS.suspended} value={standing.suspendedUntil} tone="error" />
            )}
            {standing.consecutiveMisses !== null && (
              <Line label="Consecutive misses" hint={HINTS.misses} value={standing.consecutiveMisses} tone="warning" />
            )}
            {standing.escrowBurned && (
              <Line
                label={`Escrow burned (${standing.escrowBurned.count})`}
                hint={HINTS.escrowBurned}
                value={standing.escrowBurned.amount}
                tone="error"
              />
            )}
            <Line label="Lifetime strikes" hint={HINTS.strikes} value={standing.lifetimeStrikes} />
          </dl>
        </div>
      )}
      {view.note && <p className="hr-note">{view.note}</p>}
      {next.atTop ? (
        <p className="hr-top tone-good">✓ Full miner reward</p>
      ) : (
        <div className="hr-progress">
          <Bar percent={next.progress} label="Progress to the next bracket" />
          <p>{next.line}</p>
          {next.fullLine && <p className="muted">{next.fullLine}</p>}
        </div>
      )}
    </section>
  );
}
