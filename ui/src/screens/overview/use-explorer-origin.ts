// The web-service origin of the active network, asked again whenever the
// network changes; null until known (ids then show without a link).
import { useEffect, useState } from 'react';
import { useBridge, useEngineState } from '../../bridge';

export function useExplorerOrigin(): string | null {
  const bridge = useBridge();
  const { networkId } = useEngineState();
  const [origin, setOrigin] = useState<{ networkId: string; origin: string } | null>(null);
  useEffect(() => {
    let current = true;
    bridge.call('engine.webServiceOrigin').then(
      (value) => {
        if (current) setOrigin({ networkId, origin: value });
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [bridge, networkId]);
  return origin && origin.networkId === networkId ? origin.origin : null;
}
