// A small button that copies a text and reads "Copied ✓" for 1,500 ms.
import { useCallback } from 'react';
import { copyText } from '../host/clipboard';
import { Button } from './Button';
import { useCopyFeedback } from './copy-feedback';

export interface CopyButtonProps {
  text: string;
  /** The button's text; "Copy" by default. */
  label?: string;
  /** The accessible name when the label alone does not say what is copied. */
  ariaLabel?: string;
}

export function CopyButton({ text, label = 'Copy', ariaLabel }: CopyButtonProps) {
  const write = useCallback(() => copyText(text), [text]);
  const { copied, copy } = useCopyFeedback(write);
  return (
    <Button variant="ghost" className="button-small" aria-label={ariaLabel} onClick={() => void copy()}>
      <span aria-live="polite">{copied ? 'Copied ✓' : label}</span>
    </Button>
  );
}
