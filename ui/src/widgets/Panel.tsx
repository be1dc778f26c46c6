// A framed section of a screen: an optional small label above its heading,
// then the content.
import type { ReactNode } from 'react';
import './widgets.css';

export interface PanelProps {
  /** The small upper-case label above the heading ("Welcome", "Locked"). */
  label?: string;
  title?: ReactNode;
  /** h1 for the one panel of a root screen, h2 (default) inside one. */
  headingLevel?: 1 | 2 | 3;
  className?: string;
  children?: ReactNode;
}

export function Panel({ label, title, headingLevel = 2, className, children }: PanelProps) {
  const Heading = `h${headingLevel}` as const;
  return (
    <section className={`panel${className ? ` ${className}` : ''}`}>
      {label ? <p className="panel-label">{label}</p> : null}
      {title ? <Heading className="panel-title">{title}</Heading> : null}
      {children}
    </section>
  );
}
