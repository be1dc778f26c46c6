// The "receive" overlay: the active receive address as a QR code and as
// text, copying it, switching among the wallet's addresses and deriving a
// new one; or a payment request for an amount to that address.

import { useCallback, useState } from 'react';
import { errorText, useBridge, useEngineState } from '../../bridge';
import { copyText } from '../../host/clipboard';
import { labelOf } from '../../labels/label-book';
import { LabelEditor } from '../../labels/LabelEditor';
import { LabelText } from '../../labels/LabelText';
import { useLabels } from '../../labels/use-labels';
import { Button } from '../../widgets/Button';
import { CodeBox } from '../../widgets/CodeBox';
import { ErrorLine } from '../../widgets/ErrorLine';
import { OverlayFrame } from '../../widgets/OverlayFrame';
import { useCopyFeedback } from '../../widgets/copy-feedback';
import { AddressSwitcher } from './AddressSwitcher';
import { PaymentRequestView } from './PaymentRequestView';
import { QrCode } from './QrCode';
import { MAX_RECEIVE_ADDRESSES, newAddressButton } from './receive-rules';
import './receive.css';

export function ReceiveScreen({ onClose }: { onClose: () => void }) {
  const bridge = useBridge();
  const state = useEngineState();
  const [deriving, setDeriving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [requesting, setRequesting] = useState(false);
  // Back from the request, the focus returns to the button that opened it.
  const [returning, setReturning] = useState(false);
  const address = state.receiveAddress;
  const labels = useLabels();
  const addressLabel = (text: string) => labelOf(labels.book, 'addr', text);
  // "Copied!" shows whatever the clipboard made of it.
  const write = useCallback(async () => {
    if (address) await copyText(address);
    return true;
  }, [address]);
  const { copied, copy } = useCopyFeedback(write);
  const newButton = newAddressButton(deriving, state.canAddReceiveAddress);

  const onNewAddress = async () => {
    setError(null);
    setDeriving(true);
    try {
      await bridge.call('engine.newReceiveAddress');
    } catch (failure) {
      setError(errorText(failure, 'Could not derive a new address.'));
    } finally {
      setDeriving(false);
    }
  };

  return (
    <OverlayFrame title="Receive TVO" onClose={onClose}>
      {address && requesting ? (
        <PaymentRequestView
          address={address}
          onBack={() => {
            setRequesting(false);
            setReturning(true);
          }}
        />
      ) : address ? (
        <div className="receive-body">
          {state.receiveAddresses.length > 1 ? (
            <AddressSwitcher addresses={state.receiveAddresses} active={address} labelOf={addressLabel} />
          ) : null}
          <div className="receive-qr-frame">
            <QrCode text={address} label={`QR code of the address ${address}`} />
          </div>
          <CodeBox value={address} label="Receive address" />
          <div className="receive-label-line">
            <LabelText label={addressLabel(address)} />
            <LabelEditor
              label={addressLabel(address)}
              subject="this address"
              onSave={(label) => labels.save('addr', address, label)}
            />
          </div>
          <div className="receive-actions">
            <Button variant="primary" onClick={() => void copy()}>
              <span aria-live="polite">{copied ? 'Copied!' : 'Copy address'}</span>
            </Button>
            <Button
              onClick={() => void onNewAddress()}
              disabled={newButton.disabled}
              aria-busy={deriving || undefined}
              title={newButton.tooltip}
            >
              {newButton.label}
            </Button>
          </div>
          <Button variant="ghost" wide onClick={() => setRequesting(true)} autoFocus={returning}>
            Request an amount
          </Button>
          {!state.canAddReceiveAddress ? (
            <p className="receive-note">
              This wallet keeps up to {MAX_RECEIVE_ADDRESSES} addresses. Switch between them above.
            </p>
          ) : null}
          <ErrorLine message={error} />
        </div>
      ) : (
        <div className="receive-body">
          <p className="receive-note">No address yet.</p>
          <ErrorLine message={error} />
        </div>
      )}
    </OverlayFrame>
  );
}
