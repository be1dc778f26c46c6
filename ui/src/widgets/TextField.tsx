// A labelled one-line text input with an optional hint and error line, both
// read with the field (aria-describedby).
import type { InputHTMLAttributes, ReactNode } from 'react';
import { FieldFrame } from './FieldFrame';
import { useFieldIds } from './field-ids';

export interface TextFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange' | 'value'> {
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
  hint?: ReactNode;
  warning?: string;
  error?: string;
  aside?: ReactNode;
}

export function TextField({ label, value, onChange, hint, warning, error, aside, type = 'text', ...rest }: TextFieldProps) {
  const ids = useFieldIds(Boolean(hint || warning), Boolean(error));
  return (
    <FieldFrame ids={ids} label={label} hint={hint} warning={warning} error={error} aside={aside}>
      <input
        spellCheck={false}
        {...rest}
        id={ids.input}
        className="field-input"
        type={type}
        value={value}
        aria-invalid={error ? true : undefined}
        aria-describedby={ids.describedBy}
        onChange={(event) => onChange(event.target.value)}
      />
    </FieldFrame>
  );
}
