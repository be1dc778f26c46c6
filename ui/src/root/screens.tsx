// The root screens that carry no wallet logic of their own.

import markUrl from '../../../assets/tavro-mark.png';
import './root.css';
import '../widgets/widgets.css';

export function LoadingScreen() {
  return (
    <main className="center-screen">
      <p className="loading-text" role="status" aria-live="polite">
        Loading Tavro…
      </p>
    </main>
  );
}

export function ErrorScreen({ message }: { message: string }) {
  return (
    <main className="center-screen">
      <section className="panel error-panel" role="alert">
        <h1>Initialization failed</h1>
        <p>{message}</p>
      </section>
    </main>
  );
}

/** Onboarding and unlock are built in later steps; until then the screen
 *  says so plainly and offers no controls. */
export function ComingScreen({ heading, text }: { heading: string; text: string }) {
  return (
    <main className="content-screen">
      <section className="panel">
        <h1>{heading}</h1>
        <p>{text}</p>
      </section>
    </main>
  );
}

export function AppHeader({ onSettings }: { onSettings: () => void }) {
  return (
    <header className="app-header">
      <div className="brand">
        <img src={markUrl} alt="" width={28} height={28} />
        <span className="brand-name">TAVRO</span>
        <span className="brand-sub">WALLET</span>
      </div>
      <nav>
        <button type="button" className="ghost-button" onClick={onSettings}>
          Settings
        </button>
      </nav>
    </header>
  );
}

export function AppFooter({ note }: { note: string }) {
  return (
    <footer className="app-footer">
      Tavro · self-custodial wallet · {note}
    </footer>
  );
}
