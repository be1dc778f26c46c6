// A small rounded toggle button, pressed while its choice is selected.
import './list-widgets.css';

export interface ChipProps {
  label: string;
  /** Shown after the label, e.g. how many entries the choice holds. */
  count?: number;
  pressed: boolean;
  disabled?: boolean;
  onClick: () => void;
}

export function Chip({ label, count, pressed, disabled = false, onClick }: ChipProps) {
  return (
    <button type="button" className="chip" aria-pressed={pressed} disabled={disabled} onClick={onClick}>
      <span className="chip-label">{label}</span>
      {count !== undefined && <span className="chip-count">{count}</span>}
    </button>
  );
}
