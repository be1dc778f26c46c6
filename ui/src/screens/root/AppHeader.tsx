// The header above every screen but loading and error: the brand, or on home
// the wallet switcher and the connection badge; then Settings and, on home,
// Lock (in a menu on narrow windows).
import type { ReactNode } from 'react';
import { Button } from '../../widgets/Button';
import { Brand } from './Brand';
import { HeaderMenu, type HeaderAction } from './HeaderMenu';

export interface AppHeaderProps {
  /** The wallet switcher on home with an active wallet; else the brand. */
  left?: ReactNode;
  /** The connection badge on home. */
  badge?: ReactNode;
  onSettings: () => void;
  /** Present on home only. */
  onLock?: () => void;
  locking?: boolean;
}

export function AppHeader({ left, badge, onSettings, onLock, locking = false }: AppHeaderProps) {
  const actions: HeaderAction[] = [{ label: 'Settings', run: onSettings }];
  if (onLock) actions.push({ label: 'Lock', run: onLock });
  return (
    <header className="app-header">
      <div className="app-header-left">{left ?? <Brand />}</div>
      <div className="app-header-right">
        {badge}
        <nav className="header-actions" aria-label="Wallet">
          <Button variant="ghost" className="button-small" onClick={onSettings}>
            Settings
          </Button>
          {onLock ? (
            <Button variant="ghost" className="button-small" onClick={onLock} busy={locking} busyLabel="Locking…">
              Lock
            </Button>
          ) : null}
        </nav>
        <HeaderMenu actions={actions} />
      </div>
    </header>
  );
}
