// A link to a page outside the app (an explorer page, an answer's source):
// it opens in the user's browser, never inside the wallet's window, and only
// after the user has seen where it goes and confirmed.
import { useState, type MouseEvent, type ReactNode } from 'react';
import { LinkConfirmDialog } from './LinkConfirmDialog';

export interface ExternalLinkProps {
  href: string;
  children: ReactNode;
  className?: string;
  title?: string;
}

export function ExternalLink({ href, children, className, title }: ExternalLinkProps) {
  const [asking, setAsking] = useState(false);
  const ask = (event: MouseEvent) => {
    event.preventDefault();
    setAsking(true);
  };
  return (
    <>
      <a
        href={href}
        target="_blank"
        rel="noopener noreferrer"
        className={className}
        title={title}
        onClick={ask}
        onAuxClick={ask}
      >
        {children}
        <span className="visually-hidden"> (opens in your browser)</span>
      </a>
      {asking ? <LinkConfirmDialog href={href} onClose={() => setAsking(false)} /> : null}
    </>
  );
}
