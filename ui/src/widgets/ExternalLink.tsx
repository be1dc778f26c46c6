// A link to a page outside the app (an explorer page): it opens in the
// user's browser, never inside the wallet's window.
import type { ReactNode } from 'react';

export interface ExternalLinkProps {
  href: string;
  children: ReactNode;
  className?: string;
  title?: string;
}

export function ExternalLink({ href, children, className, title }: ExternalLinkProps) {
  return (
    <a href={href} target="_blank" rel="noopener noreferrer" className={className} title={title}>
      {children}
      <span className="visually-hidden"> (opens in your browser)</span>
    </a>
  );
}
