// The two root screens without header or footer: loading and the start
// failure.
import { Panel } from '../../widgets/Panel';
import './root.css';

export function LoadingScreen() {
  return (
    <main className="center-screen">
      <p className="loading-text" role="status" aria-live="polite">
        Loading Tavro…
      </p>
    </main>
  );
}

export const INIT_FAILED = 'Initialization failed';

/** Final for this run of the program: no way on but restarting it. */
export function ErrorScreen({ message }: { message: string }) {
  return (
    <main className="center-screen" role="alert">
      <Panel title={INIT_FAILED} headingLevel={1} className="error-panel">
        <p>{message}</p>
      </Panel>
    </main>
  );
}
