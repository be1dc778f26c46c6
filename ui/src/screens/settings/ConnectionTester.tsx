// "Test connection": asks the node of the form, with a client of its own,
// and shows what it answered. Never blocks saving.

import { useState } from 'react';
import { useBridge } from '../../bridge';
import { Button } from '../../widgets/Button';
import { connectionTestLine, testFailureLine, type TestLine } from './connection-test';

export interface ConnectionTesterProps {
  url: string;
  networkId: string;
  /** The form makes a url that may be tested. */
  enabled: boolean;
}

export function ConnectionTester({ url, networkId, enabled }: ConnectionTesterProps) {
  const bridge = useBridge();
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<TestLine | null>(null);

  const test = async () => {
    setResult(null);
    setTesting(true);
    try {
      setResult(connectionTestLine(await bridge.call('engine.testConnection', { url, networkId }), networkId));
    } catch (error) {
      setResult(testFailureLine(error));
    } finally {
      setTesting(false);
    }
  };

  return (
    <div className="connection-tester">
      <Button wide disabled={!enabled} busy={testing} busyLabel="Testing…" onClick={() => void test()}>
        Test connection
      </Button>
      <p className={`test-line ${result?.ok ? 'test-ok' : 'test-failed'}`} role="status">
        {result && `${result.ok ? '✓' : '✗'} ${result.text}`}
      </p>
    </div>
  );
}
