// Shows the active wallet's recovery phrase after the password. Folding the
// panel forgets the password and the words; a revealed phrase folds itself
// after a minute and as soon as the window is hidden, so it does not stay on
// an unattended screen.

import { useEffect, useState } from 'react';
import { errorText, useBridge, useEngineState } from '../../bridge';
import { copySecretText } from '../../host/clipboard';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { PasswordField } from '../../widgets/PasswordField';
import { WarningBox } from '../../widgets/WarningBox';
import { PhraseGrid } from '../onboarding/PhraseGrid';
import { phraseWords } from './security-rules';
import { SettingsSection } from './SettingsSection';

/** How long a revealed phrase stays on screen. */
export const REVEAL_MS = 60_000;

export function RecoveryPhrasePanel() {
  const bridge = useBridge();
  const { activeWallet } = useEngineState();
  const [open, setOpen] = useState(false);
  // After folding, focus goes back to the button that opens the panel.
  const [folded, setFolded] = useState(false);
  const [password, setPassword] = useState('');
  const [words, setWords] = useState<string[] | null>(null);
  const [error, setError] = useState('');
  const [copied, setCopied] = useState(false);
  const [revealing, setRevealing] = useState(false);

  const fold = () => {
    setOpen(false);
    setFolded(true);
    setPassword('');
    setWords(null);
    setError('');
    setCopied(false);
  };

  useEffect(() => {
    if (!words) return undefined;
    const timer = setTimeout(fold, REVEAL_MS);
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') fold();
    };
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [words]);

  const reveal = async () => {
    if (password === '' || revealing) return;
    setError('');
    setRevealing(true);
    try {
      const phrase = await bridge.call('engine.revealMnemonic', { password });
      setWords(phraseWords(phrase));
      setPassword('');
    } catch (failure) {
      setError(errorText(failure, 'Could not reveal the phrase.'));
    } finally {
      setRevealing(false);
    }
  };

  const copy = async () => {
    if (words && (await copySecretText(words.join(' '), bridge))) setCopied(true);
  };

  const alias = activeWallet?.alias;
  return (
    <SettingsSection title="Recovery phrase">
      <p className="settings-text">
        Reveals the phrase of the{' '}
        <strong>
          active wallet{alias ? ` — “${alias}”` : ''}
        </strong>
        , to back it up or import that wallet on another device. Each wallet has its own phrase: switch wallets in “My
        wallets” to reveal another. Anyone with this phrase controls that wallet&apos;s funds.
      </p>
      {!open && (
        <div>
          <Button autoFocus={folded} onClick={() => setOpen(true)}>
            Reveal recovery phrase
          </Button>
        </div>
      )}
      {open && !words && (
        <form
          className="settings-form"
          onSubmit={(event) => {
            event.preventDefault();
            void reveal();
          }}
        >
          <PasswordField
            label="Wallet password"
            value={password}
            onChange={setPassword}
            placeholder="Enter your wallet password"
            autoFocus
          />
          <ErrorLine message={error} />
          <div className="button-row button-row-start">
            <Button onClick={fold}>Cancel</Button>
            <Button variant="primary" type="submit" disabled={password === '' || revealing}>
              Reveal
            </Button>
          </div>
        </form>
      )}
      {open && words && (
        <div className="settings-form">
          <WarningBox>Write it down and keep it offline. Never share it or type it into a website.</WarningBox>
          <PhraseGrid words={words} />
          <div className="phrase-actions">
            <p className="settings-text" aria-live="polite">
              {copied ? 'Copied — clears in ~60s' : 'Writing it down is safer'}
            </p>
            <div className="button-row">
              <Button onClick={() => void copy()}>{copied ? 'Copied ✓' : 'Copy'}</Button>
              <Button variant="primary" onClick={fold}>
                Hide
              </Button>
            </div>
          </div>
        </div>
      )}
    </SettingsSection>
  );
}
