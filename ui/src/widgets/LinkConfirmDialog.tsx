// The question asked before a link leaves the app: the host the browser will
// be sent to, the whole address, and an "Open" that is itself the link (the
// window's host opens an address only in answer to a click).
import { createPortal } from 'react-dom';
import { fullLinkText, openLinkQuestion } from '../host/outside-link';
import { Button } from './Button';
import { OverlayFrame } from './OverlayFrame';

export interface LinkConfirmDialogProps {
  /** An address that `outsideLinkTarget` kept. */
  href: string;
  onClose: () => void;
}

export function LinkConfirmDialog({ href, onClose }: LinkConfirmDialogProps) {
  return createPortal(
    <OverlayFrame title="Open link" size="sm" onClose={onClose}>
      <p className="link-confirm-question">{openLinkQuestion(href)}</p>
      <p className="link-confirm-address" tabIndex={0} aria-label="Whole address">
        {fullLinkText(href)}
      </p>
      <div className="button-row">
        <Button onClick={onClose}>Cancel</Button>
        <a
          className="button button-primary"
          href={href}
          target="_blank"
          rel="noopener noreferrer"
          onClick={onClose}
        >
          Open
        </a>
      </div>
    </OverlayFrame>,
    document.body,
  );
}
