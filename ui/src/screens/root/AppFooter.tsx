// One line at the bottom: our notice, then the version (and the network on
// home).
export const MAKER_NOTICE = 'Tavro Wallet · self-custodial, your keys stay on this device';

export function AppFooter({ note }: { note: string }) {
  return (
    <footer className="app-footer">
      {MAKER_NOTICE} · {note}
    </footer>
  );
}
