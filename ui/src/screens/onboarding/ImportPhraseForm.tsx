// A wallet from a recovery phrase the user already has (12 or 24 words).
import { useState } from 'react';
import { useBridge } from '../../bridge';
import { PasswordForm } from '../../widgets/PasswordForm';
import { WalletNameField } from '../../widgets/WalletNameField';
import { isAcceptedWordCount, phraseWordCount, typedPhraseForEngine } from './phrase-rules';
import { PhraseTextField } from './PhraseTextField';

export interface ImportPhraseFormProps {
  onCancel: () => void;
}

export function ImportPhraseForm({ onCancel }: ImportPhraseFormProps) {
  const bridge = useBridge();
  const [phrase, setPhrase] = useState('');
  const [name, setName] = useState('');
  return (
    <PasswordForm
      title="Import recovery phrase"
      disabled={!isAcceptedWordCount(phraseWordCount(phrase))}
      extra={
        <>
          <PhraseTextField value={phrase} onChange={setPhrase} autoFocus />
          <WalletNameField value={name} onChange={setName} />
        </>
      }
      onSubmit={async (password) => {
        await bridge.call('engine.importMnemonic', { password, text: typedPhraseForEngine(phrase), alias: name });
        setPhrase('');
      }}
      onCancel={onCancel}
    />
  );
}
