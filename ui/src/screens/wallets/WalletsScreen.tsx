// "My wallets": the list of every wallet of the open file, or one of the two
// forms that add a wallet, which come back to the list with their notice.

import { useState } from 'react';
import { useEngineState } from '../../bridge';
import { OverlayFrame } from '../../widgets/OverlayFrame';
import { AddWalletForm } from '../onboarding/AddWalletForm';
import { walletsTitle } from './wallet-list';
import { WalletList } from './WalletList';
import './wallets.css';

type Mode = 'list' | 'create' | 'import';

export function WalletsScreen({ onClose }: { onClose: () => void }) {
  const { walletCount } = useEngineState();
  const [mode, setMode] = useState<Mode>('list');
  const [notice, setNotice] = useState<string | null>(null);

  const openForm = (next: Mode) => {
    setNotice(null);
    setMode(next);
  };
  const formDone = (text?: string) => {
    setNotice(text || null);
    setMode('list');
  };

  const title =
    mode === 'create' ? 'Create a new wallet' : mode === 'import' ? 'Import an existing wallet' : walletsTitle(walletCount);
  return (
    <OverlayFrame title={title} size="lg" onClose={onClose}>
      {mode === 'list' && (
        <WalletList
          notice={notice}
          onDismissNotice={() => setNotice(null)}
          onCreate={() => openForm('create')}
          onImport={() => openForm('import')}
          onSwitched={onClose}
        />
      )}
      {mode !== 'list' && <AddWalletForm key={mode} kind={mode} onDone={formDone} />}
    </OverlayFrame>
  );
}
