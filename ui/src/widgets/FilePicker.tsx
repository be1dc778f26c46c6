// A file input drawn as a button ("Choose file…" unless told), reachable by keyboard with
// the focus ring on the visible button.
import type { ChangeEvent } from 'react';
import './widgets.css';

export interface FilePickerProps {
  /** The accessible name ("Backup .txt file"). */
  label: string;
  accept: string;
  onChange: (event: ChangeEvent<HTMLInputElement>) => void;
  disabled?: boolean;
  /** The button's text. */
  text?: string;
}

export function FilePicker({ label, accept, onChange, disabled = false, text = 'Choose file…' }: FilePickerProps) {
  return (
    <label className="file-picker">
      <input
        type="file"
        accept={accept}
        className="visually-hidden"
        aria-label={label}
        onChange={onChange}
        disabled={disabled}
      />
      <span className="button button-ghost button-small" aria-hidden="true">
        {text}
      </span>
    </label>
  );
}
