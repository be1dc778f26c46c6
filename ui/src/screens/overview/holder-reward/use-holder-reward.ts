// Loads the holder reward of the wallet (and the service standing of the
// address that answered) at once and every minute while the node is
// connected; forgets it when the receive address or the connection changes.
import { useEffect, useState } from 'react';
import { useBridge, useEngineState, type HolderReward, type ServiceStanding } from '../../../bridge';

export const HOLDER_REWARD_EVERY_MS = 60_000;

export interface HolderRewardData {
  reward: HolderReward | null;
  standing: ServiceStanding | null;
}

const NONE: HolderRewardData = { reward: null, standing: null };

export function useHolderReward(): HolderRewardData {
  const bridge = useBridge();
  const { receiveAddress, conn } = useEngineState();
  // Data is kept with the address and connection it was read for, so a
  // change forgets it at once.
  const key = `${receiveAddress ?? ''} ${conn}`;
  const [data, setData] = useState<{ key: string; data: HolderRewardData } | null>(null);

  useEffect(() => {
    if (!receiveAddress || conn !== 'connected') return;
    let current = true;
    const load = async () => {
      try {
        const reward = await bridge.call('engine.holderReward');
        const standing = reward ? await bridge.call('engine.serviceStandingFor', { address: reward.address }) : null;
        if (current) setData({ key, data: { reward, standing } });
      } catch {
        // A failed read leaves what is shown.
      }
    };
    void load();
    const timer = setInterval(() => void load(), HOLDER_REWARD_EVERY_MS);
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, [bridge, receiveAddress, conn, key]);

  return data && data.key === key ? data.data : NONE;
}
