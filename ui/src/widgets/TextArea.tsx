// A labelled multi-line input with an optional hint and error line, both read
// with the field (aria-describedby). Not spell-checked: it holds phrases and
// hex, not prose.
import type { ReactNode, TextareaHTMLAttributes } from 'react';
import { FieldFrame } from './FieldFrame';
import { useFieldIds } from './field-ids';

export interface TextAreaProps extends Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'onChange' | 'value'> {
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
  hint?: ReactNode;
  warning?: string;
  error?: string;
  aside?: ReactNode;
}

export function TextArea({ label, value, onChange, hint, warning, error, aside, rows = 4, ...rest }: TextAreaProps) {
  const ids = useFieldIds(Boolean(hint || warning), Boolean(error));
  return (
    <FieldFrame ids={ids} label={label} hint={hint} warning={warning} error={error} aside={aside}>
      <textarea
        spellCheck={false}
        autoCapitalize="off"
        autoCorrect="off"
        {...rest}
        rows={rows}
        id={ids.input}
        className="field-input field-textarea"
        value={value}
        aria-invalid={error ? true : undefined}
        aria-describedby={ids.describedBy}
        onChange={(event) => onChange(event.target.value)}
      />
    </FieldFrame>
  );
}
