// The ids that tie a form field to its hint and error line, so a screen
// reader reads both with the field.
import { useId } from 'react';

export interface FieldIds {
  input: string;
  hint: string;
  error: string;
  /** The value of the input's aria-describedby, or undefined when neither
   *  line shows. */
  describedBy: string | undefined;
}

export function useFieldIds(hasHint: boolean, hasError: boolean): FieldIds {
  const base = useId();
  const ids = { input: `${base}-input`, hint: `${base}-hint`, error: `${base}-error` };
  const describedBy = [hasHint ? ids.hint : '', hasError ? ids.error : ''].filter(Boolean).join(' ');
  return { ...ids, describedBy: describedBy || undefined };
}
