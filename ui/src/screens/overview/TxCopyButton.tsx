// A button that copies a transaction id and reads "Copied ✓" for 1,500 ms.
// The confirmation shows even when the clipboard refused the text.
import { useCallback, type ReactNode } from 'react';
import { copyText } from '../../host/clipboard';
import { useCopyFeedback } from '../../widgets/copy-feedback';

export interface TxCopyButtonProps {
  id: string;
  children: ReactNode;
  className: string;
  title?: string;
  ariaLabel?: string;
}

export function TxCopyButton({ id, children, className, title, ariaLabel }: TxCopyButtonProps) {
  const write = useCallback(() => copyText(id).then(() => true), [id]);
  const { copied, copy } = useCopyFeedback(write);
  return (
    <button type="button" className={className} title={title} aria-label={ariaLabel} onClick={() => void copy()}>
      <span aria-live="polite">{copied ? 'Copied ✓' : children}</span>
    </button>
  );
}
