// Label above, the control, then the hint and the error line beneath: the
// frame every text field shares.
import type { ReactNode } from 'react';
import type { FieldIds } from './field-ids';
import './widgets.css';

export interface FieldFrameProps {
  ids: FieldIds;
  label: ReactNode;
  hint?: ReactNode;
  /** Shown in the hint's place, in the warning colour. */
  warning?: string;
  error?: string;
  /** Shown beside the label, e.g. a file picker or a word count. */
  aside?: ReactNode;
  children: ReactNode;
}

export function FieldFrame({ ids, label, hint, warning, error, aside, children }: FieldFrameProps) {
  return (
    <div className={`field${error ? ' field-invalid' : ''}`}>
      <div className="field-label-row">
        <label className="field-label" htmlFor={ids.input}>
          {label}
        </label>
        {aside}
      </div>
      {children}
      {warning ? (
        <p className="field-hint field-warning" id={ids.hint} role="status">
          {warning}
        </p>
      ) : hint ? (
        <p className="field-hint" id={ids.hint}>
          {hint}
        </p>
      ) : null}
      {error ? (
        <p className="field-error" id={ids.error} role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
}
