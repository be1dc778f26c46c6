// The open wallet's contacts for a screen: read when it opens, when the
// wallet or network changes and after any screen changed a contact.

import { useCallback, useEffect, useState } from 'react';
import { useBridge, useEngineState, type Contact } from '../bridge';

export interface WalletContacts {
  contacts: readonly Contact[];
  /** Adds or renames (with "" removes) the contact of `address`; answers the
   *  name kept; throws the engine's error ("Invalid destination address."
   *  for an address of another network). */
  save: (address: string, name: string) => Promise<string>;
}

const readers = new Set<() => void>();

export function useContacts(): WalletContacts {
  const bridge = useBridge();
  const { accountId, networkId, isOpen } = useEngineState();
  const owner = isOpen && accountId ? `${accountId} ${networkId}` : '';
  const [held, setHeld] = useState<{ owner: string; contacts: readonly Contact[] }>({ owner: '', contacts: [] });
  const [version, setVersion] = useState(0);

  useEffect(() => {
    const read = () => setVersion((n) => n + 1);
    readers.add(read);
    return () => {
      readers.delete(read);
    };
  }, []);

  useEffect(() => {
    if (!owner) return;
    let current = true;
    bridge.call('engine.contacts').then(
      (answer) => {
        if (current) setHeld({ owner, contacts: answer.contacts });
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [bridge, owner, version]);

  const save = useCallback(
    async (address: string, name: string) => {
      const kept = await bridge.call('engine.putContact', { address, name });
      for (const read of readers) read();
      return kept.name;
    },
    [bridge],
  );

  return { contacts: held.owner === owner ? held.contacts : [], save };
}
