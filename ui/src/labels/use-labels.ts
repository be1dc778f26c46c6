// The open wallet's labels for a screen: read when the screen opens, when
// the wallet or network changes and after any screen wrote labels.

import { useCallback, useEffect, useState } from 'react';
import { useBridge, useEngineState, type LabelType } from '../bridge';
import { EMPTY_BOOK, labelBookOf, type LabelBook } from './label-book';

export interface WalletLabels {
  book: LabelBook;
  /** Why the wallet's earlier labels were set aside, once. */
  notice: string | null;
  /** Sets, changes or (with "") removes a label; throws the engine's error. */
  save: (type: LabelType, ref: string, label: string) => Promise<void>;
}

// Every mounted book reads again after a write anywhere.
const readers = new Set<() => void>();

/** Tells every screen showing labels that they changed (after an import). */
export function labelsChanged(): void {
  for (const read of readers) read();
}

export function useLabels(): WalletLabels {
  const bridge = useBridge();
  const { accountId, networkId, isOpen } = useEngineState();
  // The book is held with the wallet it belongs to, and shown only for it.
  const owner = isOpen && accountId ? `${accountId} ${networkId}` : '';
  const [held, setHeld] = useState<{ owner: string; book: LabelBook }>({ owner: '', book: EMPTY_BOOK });
  const [notice, setNotice] = useState<string | null>(null);
  // Each write asks for the book again.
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
    bridge.call('engine.labels').then(
      (answer) => {
        if (!current) return;
        setHeld({ owner, book: labelBookOf(answer.labels) });
        if (answer.notice) setNotice(answer.notice);
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [bridge, owner, version]);

  const save = useCallback(
    async (type: LabelType, ref: string, label: string) => {
      const answer = await bridge.call('engine.putLabels', { labels: [{ type, ref, label }] });
      if (answer.notice) setNotice(answer.notice);
      labelsChanged();
    },
    [bridge],
  );

  return { book: held.owner === owner ? held.book : EMPTY_BOOK, notice, save };
}
