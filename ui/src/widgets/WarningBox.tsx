// A framed notice in the warning colour for what the user must not miss
// (recovery phrases, irreversible steps).
import type { ReactNode } from 'react';
import './widgets.css';

export interface WarningBoxProps {
  children: ReactNode;
  tone?: 'warning' | 'error';
}

export function WarningBox({ children, tone = 'warning' }: WarningBoxProps) {
  return (
    <div className={`warning-box warning-box-${tone}`} role="note">
      <span className="warning-box-icon" aria-hidden="true">
        !
      </span>
      <div className="warning-box-text">{children}</div>
    </div>
  );
}
