// Shows the active wallet's recovery phrase after the password. Folding the
// panel forgets the password and the words.

import { useBridge, useEngineState } from '../../bridge';
import { phraseWords } from './security-rules';
import { PasswordGatedPanel } from './PasswordGatedPanel';
import { RevealedPhrase } from './RevealedPhrase';

export function RecoveryPhrasePanel() {
  const bridge = useBridge();
  const { activeWallet } = useEngineState();
  const alias = activeWallet?.alias;
  return (
    <PasswordGatedPanel
      title="Recovery phrase"
      intro={
        <>
          Reveals the phrase of the{' '}
          <strong>
            active wallet{alias ? ` — “${alias}”` : ''}
          </strong>
          , to back it up or import that wallet on another device. Each wallet has its own phrase: switch wallets in
          “My wallets” to reveal another. Anyone with this phrase controls that wallet&apos;s funds.
        </>
      }
      openLabel="Reveal recovery phrase"
      submitLabel="Reveal"
      failureText="Could not reveal the phrase."
      run={async (password) => phraseWords(await bridge.call('engine.revealMnemonic', { password }))}
      renderShown={(words, fold) => <RevealedPhrase words={words} onHide={fold} />}
    />
  );
}
