// A labelled choice among fixed options, framed like the text fields.
import type { ReactNode, SelectHTMLAttributes } from 'react';
import { FieldFrame } from './FieldFrame';
import './form-controls.css';
import { useFieldIds } from './field-ids';

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectFieldProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, 'onChange' | 'value'> {
  label: ReactNode;
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
  hint?: ReactNode;
}

export function SelectField({ label, value, options, onChange, hint, ...rest }: SelectFieldProps) {
  const ids = useFieldIds(Boolean(hint), false);
  return (
    <FieldFrame ids={ids} label={label} hint={hint}>
      <select
        {...rest}
        id={ids.input}
        className="field-input field-select"
        value={value}
        aria-describedby={ids.describedBy}
        onChange={(event) => onChange(event.target.value)}
      >
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </FieldFrame>
  );
}
