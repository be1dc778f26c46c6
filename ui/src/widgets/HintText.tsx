// A label that explains itself on pointing or keyboard focus: the
// explanation shows as a small tooltip and is read as the label's
// description.
import { useId, type ReactNode } from 'react';
import './hint-text.css';

export interface HintTextProps {
  hint: string;
  children: ReactNode;
}

export function HintText({ hint, children }: HintTextProps) {
  const id = useId();
  return (
    <span className="hint-text" tabIndex={0} aria-describedby={id}>
      {children}
      <span role="tooltip" id={id} className="hint-tip">
        {hint}
      </span>
    </span>
  );
}
