// A modal dialog over a dimmed, blurred backdrop. Closes on its close button,
// on Escape anywhere in the window and on a press on the backdrop itself.
// Takes focus when it opens (unless a control inside already has it), keeps
// Tab inside the panel and gives focus back to the opener when it closes.
// Over another frame (a link's question over the chat) only the top one
// answers the keyboard.

import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import './widgets.css';

/** 'full' covers the whole window (a full-window layer such as the chat). */
export type OverlaySize = 'sm' | 'md' | 'lg' | 'full';

export interface OverlayFrameProps {
  title: string;
  onClose: () => void;
  size?: OverlaySize;
  children?: ReactNode;
}

/** Open frames' panels, the top one last. */
const openPanels: HTMLElement[] = [];

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), ' +
  'textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function OverlayFrame({ title, onClose, size = 'md', children }: OverlayFrameProps) {
  const panel = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  // Taken while rendering, before a field inside can take focus with
  // autoFocus: the control that opened the frame gets focus back.
  const [opener] = useState(() => document.activeElement);
  useLayoutEffect(() => {
    closeRef.current = onClose;
  });

  useEffect(() => {
    const before = document.activeElement;
    // A field inside with autoFocus already holds focus; anything outside
    // (the opener, or nothing) gives it to the panel.
    if (panel.current && !(before instanceof Node && panel.current.contains(before))) panel.current.focus();
    const mine = panel.current;
    if (mine) openPanels.push(mine);
    const onKey = (event: KeyboardEvent) => {
      if (openPanels.at(-1) !== mine) return;
      if (event.key === 'Escape') closeRef.current();
      else if (event.key === 'Tab' && panel.current) keepTabInside(panel.current, event);
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      if (mine) openPanels.splice(openPanels.indexOf(mine), 1);
      if (opener instanceof HTMLElement && opener !== document.body && opener.isConnected) {
        opener.focus();
      }
    };
  }, [opener]);

  const onBackdropDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };

  return (
    <div className={`overlay-backdrop overlay-backdrop-${size}`} onMouseDown={onBackdropDown}>
      <div
        ref={panel}
        className={`overlay-panel overlay-${size}`}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
      >
        <div className="overlay-head">
          <h2>{title}</h2>
          <button type="button" className="overlay-close" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="overlay-body">{children}</div>
      </div>
    </div>
  );
}

/** Moves Tab and Shift+Tab round the panel's controls, wherever focus is. */
function keepTabInside(panel: HTMLElement, event: KeyboardEvent) {
  const items = [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)];
  const active = document.activeElement;
  const inside = active instanceof Node && panel.contains(active) && active !== panel;
  if (items.length === 0) {
    event.preventDefault();
    panel.focus();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  if (event.shiftKey && (!inside || active === first)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (!inside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}
