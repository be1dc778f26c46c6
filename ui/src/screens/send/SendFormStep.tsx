// The send form: destination (an address, a payment request, a QR code read
// from a picture, or a contact offered as the user types), amount with its preview, the request's note, the
// available line, the optional priority fee, and "Estimate fee".

import { useRef, useState, type ChangeEvent, type FormEvent } from 'react';
import { useBridge, type ConnectionState, type Contact } from '../../bridge';
import { matchingContacts } from '../../contacts/contact-rules';
import { ContactSuggestions } from '../../contacts/ContactSuggestions';
import { Button } from '../../widgets/Button';
import { ErrorLine } from '../../widgets/ErrorLine';
import { FilePicker } from '../../widgets/FilePicker';
import { TextField } from '../../widgets/TextField';
import { WarningBox } from '../../widgets/WarningBox';
import { AvailableLine } from './AvailableLine';
import { readDestinationInput } from './destination-input';
import { readQrFromImageFile } from './read-qr-image';
import { RequestNote } from './RequestNote';
import type { SendFields } from './send-flow';
import { amountPreview, isReady, sendMaxAmountText } from './send-rules';
import { useAddressCheck } from './use-address-check';

export interface SendFormStepProps {
  fields: SendFields;
  onFields: (fields: SendFields) => void;
  conn: ConnectionState;
  synced: boolean;
  matureTavi: bigint;
  addressPrefix: string | null;
  /** The active network's prefix, for requests and bare addresses. */
  networkPrefix: string;
  /** The wallet's contacts, offered as the destination is typed. */
  contacts: readonly Contact[];
  /** Why the link the form opened with was refused. */
  initialRequestError?: string | null;
  /** The message of the payment request the destination came from. */
  note: string | null;
  onNote: (note: string | null) => void;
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
  // Why the pasted request or the picked picture was refused.
  const [requestError, setRequestError] = useState<string | null>(props.initialRequestError ?? null);
  const [readingImage, setReadingImage] = useState(false);
  const form = useRef<HTMLFormElement>(null);
  const matches = matchingContacts(props.contacts, fields.destination);

  const onContact = (contact: Contact) => {
    onDestination(contact.address);
    // The chosen button goes away with the list: the amount is next.
    (form.current?.elements.namedItem('amount') as HTMLInputElement | null)?.focus();
  };

  const onDestination = (typed: string) => {
    const input = readDestinationInput(typed, props.networkPrefix);
    setRequestError(input.kind === 'refused' ? input.error : null);
    if (input.kind === 'request') {
      onFields({ ...fields, destination: input.destination, amountText: input.amountText ?? fields.amountText });
      props.onNote(input.note);
    } else {
      onFields({ ...fields, destination: input.destination });
      props.onNote(null);
    }
  };

  const onImage = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // The same file picked again is a new pick.
    event.target.value = '';
    if (!file) return;
    setReadingImage(true);
    try {
      const reading = await readQrFromImageFile(file);
      if (reading.ok) onDestination(reading.text);
      else setRequestError(reading.error);
    } finally {
      setReadingImage(false);
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (ready && !estimating) props.onEstimate();
  };

  return (
    <form ref={form} className="form-stack send-form" onSubmit={onSubmit} noValidate>
      {!ready ? (
        <WarningBox>
          {conn === 'connected' ? 'Node is still syncing. Sending is disabled until it catches up.' : 'Not connected to a node.'}
        </WarningBox>
      ) : null}
      <TextField
        label="Destination address"
        value={fields.destination}
        onChange={onDestination}
        placeholder={`${props.addressPrefix ?? 'tavro'}:…`}
        autoFocus
        autoComplete="off"
        autoCapitalize="off"
        hint={
          readingImage ? 'Reading the picture…' : check === 'valid' ? <span className="text-good">Valid address ✓</span> : undefined
        }
        // While contacts match, the text is a search, not a wrong address.
        error={
          requestError ??
          (check === 'invalid' && matches.length === 0 ? 'Invalid address for the active network.' : undefined)
        }
        aside={
          <FilePicker
            label="Read QR from image"
            text="Read QR from image…"
            accept="image/png,image/jpeg"
            disabled={readingImage}
            onChange={(event) => void onImage(event)}
          />
        }
      />
      <ContactSuggestions matches={matches} onChoose={onContact} />
      <div className="send-amount">
        <TextField
          label="Amount (TVO)"
          name="amount"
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
      {props.note !== null ? <RequestNote note={props.note} /> : null}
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
