// "Request an amount": an amount and an optional message make a payment
// request to the active receive address, shown as a QR code and as text to
// copy. Nothing is stored; closing the screen forgets it.

import { useCallback, useState } from 'react';
import { copyText } from '../../host/clipboard';
import { MAX_REQUEST_MESSAGE_CHARS } from '../../format/payment-uri';
import { Button } from '../../widgets/Button';
import { CodeBox } from '../../widgets/CodeBox';
import { TextField } from '../../widgets/TextField';
import { useCopyFeedback } from '../../widgets/copy-feedback';
import { QrCode } from './QrCode';
import { paymentRequestOf } from './receive-rules';

export function PaymentRequestView({ address, onBack }: { address: string; onBack: () => void }) {
  const [amountText, setAmountText] = useState('');
  const [message, setMessage] = useState('');
  const request = paymentRequestOf(address, amountText, message);
  const uri = request.ok ? request.uri : null;
  const write = useCallback(async () => (uri ? copyText(uri) : false), [uri]);
  const { copied, copy } = useCopyFeedback(write);

  return (
    <div className="receive-body">
      <TextField
        label="Amount (TVO)"
        value={amountText}
        onChange={setAmountText}
        inputMode="decimal"
        placeholder="0.0"
        autoComplete="off"
        autoFocus
        hint={request.ok ? `= ${request.amountLine}` : undefined}
        error={request.ok ? undefined : (request.amountError ?? undefined)}
      />
      <TextField
        label="Message (optional)"
        value={message}
        onChange={setMessage}
        autoComplete="off"
        maxLength={MAX_REQUEST_MESSAGE_CHARS + 20}
        hint={`Shown to the payer. At most ${MAX_REQUEST_MESSAGE_CHARS} characters.`}
        error={request.ok ? undefined : (request.messageError ?? undefined)}
      />
      {uri ? (
        <>
          <div className="receive-qr-frame">
            <QrCode text={uri} label={`QR code of the payment request ${uri}`} />
          </div>
          <CodeBox value={uri} label="Payment request" />
        </>
      ) : (
        <p className="receive-note">Enter an amount to make the request.</p>
      )}
      <div className="receive-actions">
        <Button onClick={onBack}>Back to the address</Button>
        <Button variant="primary" onClick={() => void copy()} disabled={!uri}>
          <span aria-live="polite">{copied ? 'Copied!' : 'Copy request'}</span>
        </Button>
      </div>
    </div>
  );
}
