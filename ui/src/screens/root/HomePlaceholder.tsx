// The home screen's content until the wallet overview takes its place: the
// balance and the receive address, so a new wallet can be funded.
import { useEngineState } from '../../bridge';
import { formatTaviShort } from '../../format/amount';
import { taviOf } from '../../format/tavi-text';
import { Button } from '../../widgets/Button';
import { CodeBox } from '../../widgets/CodeBox';
import { Panel } from '../../widgets/Panel';
import type { OverlayName } from './root-screen';

export function HomePlaceholder({ onOpen }: { onOpen: (overlay: OverlayName) => void }) {
  const engine = useEngineState();
  return (
    <Panel label="Balance" title={`${formatTaviShort(taviOf(engine.balance.mature))} TVO`} headingLevel={1}>
      {engine.receiveAddress ? <CodeBox value={engine.receiveAddress} label="Receive address" copyable /> : null}
      <div className="button-row">
        <Button variant="primary" onClick={() => onOpen('receive')}>
          Receive
        </Button>
      </div>
    </Panel>
  );
}
