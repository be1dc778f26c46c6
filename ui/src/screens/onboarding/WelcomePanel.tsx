// The three ways into a first wallet.
import { Button } from '../../widgets/Button';
import { Panel } from '../../widgets/Panel';

export type WayIn = 'create' | 'import' | 'restore';

export function WelcomePanel({ onChoose }: { onChoose: (way: WayIn) => void }) {
  return (
    <Panel label="Welcome" title="TAVRO WALLET" headingLevel={1} className="welcome-panel">
      <p>A self-custodial wallet for the Tavro network. Your keys never leave this device.</p>
      <div className="button-stack">
        <Button variant="primary" wide autoFocus onClick={() => onChoose('create')}>
          Create a new wallet
        </Button>
        <Button wide onClick={() => onChoose('import')}>
          Import recovery phrase
        </Button>
        <Button wide onClick={() => onChoose('restore')}>
          Restore from wallet file
        </Button>
      </div>
    </Panel>
  );
}
