// Progress as a thin strip along the top of its container, or as a framed
// bar that prints the percentage inside the filled part from 18 % on.
import './widgets.css';

export interface ProgressBarProps {
  percent: number;
  tall?: boolean;
  label?: string;
}

/** Where the percentage text starts to fit inside the filled part. */
const LABEL_FROM_PERCENT = 18;

export function ProgressBar({ percent, tall = false, label = 'Progress' }: ProgressBarProps) {
  const value = Number.isFinite(percent) ? Math.min(100, Math.max(0, Math.round(percent))) : 0;
  return (
    <div
      className={tall ? 'progress progress-tall' : 'progress progress-thin'}
      role="progressbar"
      aria-label={label}
      aria-valuenow={value}
      aria-valuemin={0}
      aria-valuemax={100}
    >
      <div className="progress-fill" style={{ width: `${value}%` }}>
        {tall && value >= LABEL_FROM_PERCENT ? `${value}%` : null}
      </div>
    </div>
  );
}
