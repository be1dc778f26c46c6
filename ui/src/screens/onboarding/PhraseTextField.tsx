// The typed recovery phrase with its live word count.
import { TextArea } from '../../widgets/TextArea';
import { isAcceptedWordCount, phraseWordCount, wordCountLine } from './phrase-rules';

export interface PhraseTextFieldProps {
  value: string;
  onChange: (value: string) => void;
  autoFocus?: boolean;
}

export function PhraseTextField({ value, onChange, autoFocus = false }: PhraseTextFieldProps) {
  const count = phraseWordCount(value);
  const line = wordCountLine(count);
  const off = count !== 0 && !isAcceptedWordCount(count);
  return (
    <TextArea
      label="Recovery phrase (12 or 24 words)"
      value={value}
      onChange={onChange}
      placeholder="word1 word2 word3 …"
      rows={4}
      autoComplete="off"
      autoFocus={autoFocus}
      hint={off ? undefined : line}
      warning={off ? line : undefined}
    />
  );
}
