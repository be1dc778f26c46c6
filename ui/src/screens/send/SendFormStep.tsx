// The send form: destination, amount with its preview, the available line,
// the optional priority fee, and "Estimate fee".

import type { FormEvent } from 'react';
import { useBridge, type ConnectionState } from '../../bridge';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { TextField } from '../../widgets/TextField';
import { WarningBox } from '../../widgets/WarningBox';
import { AvailableLine } from './AvailableLine';
import type { SendFields } from './send-flow';
import { amountPreview, cleanDestination, isReady, sendMaxAmountText } from './send-rules';
import { useAddressCheck } from './use-address-check';

export interface SendFormStepProps {
  fields: SendFields;
  onFields: (fields: SendFields) => void;
  conn: ConnectionState;
  synced: boolean;
  matureTavi: bigint;
  addressPrefix: string | null;
  estimating: boolean;
  error: string | null;
  onError: (error: string | null) => void;
  onEstimate: () => void;
}

export function SendFormStep(props: SendFormStepProps) {
  const { fields, onFields, conn, synced, matureTavi, estimating, error } = props;
  const bridge = useBridge();
  const check = useAddressCheck(bridge, fields.destination);
  const preview = amountPreview(fields.amountText);
  const ready = isReady({ conn, synced });

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (ready && !estimating) props.onEstimate();
  };

  return (
    <form className="form-stack send-form" onSubmit={onSubmit} noValidate>
      {!ready ? (
        <WarningBox>
          {conn === 'connected' ? 'Node is still syncing. Sending is disabled until it catches up.' : 'Not connected to a node.'}
        </WarningBox>
      ) : null}
      <TextField
        label="Destination address"
        value={fields.destination}
        onChange={(typed) => onFields({ ...fields, destination: cleanDestination(typed) })}
        placeholder={`${props.addressPrefix ?? 'tavro'}:…`}
        autoFocus
        autoComplete="off"
        autoCapitalize="off"
        hint={check === 'valid' ? <span className="text-good">Valid address ✓</span> : undefined}
        error={check === 'invalid' ? 'Invalid address for the active network.' : undefined}
      />
      <div className="send-amount">
        <TextField
          label="Amount (TVO)"
          value={fields.amountText}
          onChange={(amountText) => onFields({ ...fields, amountText })}
          inputMode="decimal"
          placeholder="0.0"
          autoComplete="off"
          hint={preview && !preview.error ? preview.text : undefined}
          error={preview?.error ? preview.text : undefined}
        />
        <AvailableLine
          matureTavi={matureTavi}
          onSendMax={() => {
            onFields({ ...fields, amountText: sendMaxAmountText(matureTavi) });
            props.onError(null);
          }}
        />
      </div>
      <TextField
        label="Priority fee (TVO, optional)"
        value={fields.priorityFeeText}
        onChange={(priorityFeeText) => onFields({ ...fields, priorityFeeText })}
        inputMode="decimal"
        placeholder="0.0"
        autoComplete="off"
      />
      <ErrorLine message={error} />
      <Button type="submit" variant="primary" wide disabled={!ready} busy={estimating} busyLabel="Estimating…">
        Estimate fee
      </Button>
    </form>
  );
}
