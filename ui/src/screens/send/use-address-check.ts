// The live "valid / invalid" line under the destination field.
import { useEffect, useState } from 'react';
import type { BridgeClient } from '../../bridge';

export type AddressCheck = 'valid' | 'invalid' | null;

/** Asks the engine about `text` whenever it changes; null while the field is
 *  empty or the answer is not in. An answer for an older text is dropped. */
export function useAddressCheck(bridge: BridgeClient, text: string): AddressCheck {
  const [answer, setAnswer] = useState<{ text: string; valid: boolean } | null>(null);
  useEffect(() => {
    if (text === '') return undefined;
    let current = true;
    bridge.call('engine.validateAddress', { text }).then(
      (valid) => {
        if (current) setAnswer({ text, valid });
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [bridge, text]);
  if (text === '' || answer?.text !== text) return null;
  return answer.valid ? 'valid' : 'invalid';
}
