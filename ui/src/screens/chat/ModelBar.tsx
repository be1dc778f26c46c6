// The bar above the messages: the model picker with each tier's miner count,
// and what one message costs.

import type { ChatTier } from '../../bridge';
import { SelectField } from '../../widgets/SelectField';
import { tierOptions, tvoText } from './chat-texts';

export interface ModelBarProps {
  tiers: ChatTier[];
  tier: number;
  onTier: (tier: number) => void;
}

export function ModelBar({ tiers, tier, onTier }: ModelBarProps) {
  const selected = tiers.find((entry) => entry.tier === tier);
  return (
    <div className="chat-model-bar">
      <div className="chat-model-picker">
        <SelectField label="Model" value={String(tier)} options={tierOptions(tiers)} onChange={(value) => onTier(Number(value))} />
      </div>
      {selected ? (
        <p className="chat-cost">
          {tvoText(selected.costTavi)} TVO<span className="muted"> per message</span>
        </p>
      ) : null}
    </div>
  );
}
