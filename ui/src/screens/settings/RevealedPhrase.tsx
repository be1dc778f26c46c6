// A revealed recovery phrase: the words, "Copy" and "Hide". It hides itself
// after a minute and as soon as the window is hidden, so it does not stay on
// an unattended screen.

import { useEffect, useRef, useState } from 'react';
import { useBridge } from '../../bridge';
import { copySecretText } from '../../host/clipboard';
import { Button } from '../../widgets/Button';
import { WarningBox } from '../../widgets/WarningBox';
import { PhraseGrid } from '../onboarding/PhraseGrid';

/** How long a revealed phrase stays on screen. */
export const REVEAL_MS = 60_000;

export function RevealedPhrase({ words, onHide }: { words: string[]; onHide: () => void }) {
  const bridge = useBridge();
  const [copied, setCopied] = useState(false);
  const hide = useRef(onHide);
  useEffect(() => {
    hide.current = onHide;
  });

  useEffect(() => {
    const timer = setTimeout(() => hide.current(), REVEAL_MS);
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') hide.current();
    };
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, []);

  const copy = async () => {
    if (await copySecretText(words.join(' '), bridge)) setCopied(true);
  };

  return (
    <div className="settings-form">
      <WarningBox>Write it down and keep it offline. Never share it or type it into a website.</WarningBox>
      <PhraseGrid words={words} />
      <div className="phrase-actions">
        <p className="settings-text" aria-live="polite">
          {copied ? 'Copied — clears in ~60s' : 'Writing it down is safer'}
        </p>
        <div className="button-row">
          <Button onClick={() => void copy()}>{copied ? 'Copied ✓' : 'Copy'}</Button>
          <Button variant="primary" onClick={onHide}>
            Hide
          </Button>
        </div>
      </div>
    </div>
  );
}
