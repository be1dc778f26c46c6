// A small round status light beside a text that already says the state in
// words, so the dot itself is hidden from screen readers.
import './list-widgets.css';

export type DotTone = 'good' | 'warning' | 'error' | 'neutral';

export interface DotProps {
  tone: DotTone;
  /** Breathes slowly, for a state that is still changing. */
  pulse?: boolean;
}

export function Dot({ tone, pulse = false }: DotProps) {
  return <span className={`dot dot-${tone}${pulse ? ' dot-pulse' : ''}`} aria-hidden="true" />;
}
