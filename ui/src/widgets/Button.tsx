// The one button of the screens. While `busy` it is disabled and shows
// `busyLabel` (a present participle ending in "…").
import type { ButtonHTMLAttributes } from 'react';
import './widgets.css';

export type ButtonVariant = 'primary' | 'ghost' | 'danger';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  busy?: boolean;
  busyLabel?: string;
  /** Stretches the button over the width of its container. */
  wide?: boolean;
}

export function Button({
  variant = 'ghost',
  busy = false,
  busyLabel,
  wide = false,
  type = 'button',
  disabled,
  className,
  children,
  ...rest
}: ButtonProps) {
  const classes = ['button', `button-${variant}`, wide ? 'button-wide' : '', className ?? ''].filter(Boolean).join(' ');
  return (
    <button {...rest} type={type} className={classes} disabled={disabled || busy} aria-busy={busy || undefined}>
      {busy && busyLabel ? busyLabel : children}
    </button>
  );
}
