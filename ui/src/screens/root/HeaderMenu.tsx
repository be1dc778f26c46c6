// The header's actions on a narrow window: a three-bar button that opens a
// small menu. Choosing an entry closes the menu first; Escape or a press
// outside closes it too.
import { useEffect, useId, useRef, useState } from 'react';

export interface HeaderAction {
  label: string;
  run: () => void;
}

export function HeaderMenu({ actions }: { actions: HeaderAction[] }) {
  const [open, setOpen] = useState(false);
  const menuId = useId();
  const root = useRef<HTMLDivElement>(null);
  const toggle = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return;
    root.current?.querySelector<HTMLButtonElement>('[role="menuitem"]')?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setOpen(false);
      toggle.current?.focus();
    };
    const onPress = (event: MouseEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('mousedown', onPress);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('mousedown', onPress);
    };
  }, [open]);

  return (
    <div className="header-menu" ref={root}>
      <button
        ref={toggle}
        type="button"
        className="header-menu-toggle"
        aria-label="Toggle menu"
        aria-expanded={open}
        aria-controls={menuId}
        onClick={() => setOpen((before) => !before)}
      >
        <span aria-hidden="true" className="header-menu-bars" />
      </button>
      {open ? (
        <div className="header-menu-list" id={menuId} role="menu" aria-label="Menu">
          {actions.map((action) => (
            <button
              key={action.label}
              type="button"
              role="menuitem"
              className="header-menu-item"
              onClick={() => {
                setOpen(false);
                action.run();
              }}
            >
              {action.label}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
