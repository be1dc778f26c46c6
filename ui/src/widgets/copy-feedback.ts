// The "Copied ✓" moment of a copy button: true for 1,500 ms after a copy
// that succeeded, then false again.
import { useCallback, useEffect, useRef, useState } from 'react';

export const COPY_CONFIRM_MS = 1_500;

export function useCopyFeedback(copy: () => Promise<boolean>, confirmMs = COPY_CONFIRM_MS) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const run = useCallback(async () => {
    if (!(await copy())) return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), confirmMs);
  }, [copy, confirmMs]);
  return { copied, copy: run };
}
