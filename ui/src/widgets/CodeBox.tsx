// A monospace box for addresses, ids, certificates and backups: the text
// wraps anywhere and can be selected whole; an optional copy button.
import './widgets.css';
import { CopyButton } from './CopyButton';

export interface CodeBoxProps {
  value: string;
  /** Names the box for screen readers ("Receive address"). */
  label: string;
  copyable?: boolean;
}

export function CodeBox({ value, label, copyable = false }: CodeBoxProps) {
  return (
    <div className="code-box">
      <code className="code-box-text" aria-label={label}>
        {value}
      </code>
      {copyable ? <CopyButton text={value} ariaLabel={`Copy ${label.toLowerCase()}`} /> : null}
    </div>
  );
}
