// The "send" overlay: form → confirm → sending → done. Closing it at any step
// discards everything; a send already started goes on in the engine.

import { useMemo, useRef, useState } from 'react';
import { INITIAL_ENGINE_STATE, useBridge, useEngineState } from '../../bridge';
import { contactNameFor } from '../../contacts/contact-rules';
import { useContacts } from '../../contacts/use-contacts';
import { activeNetworkPrefix } from '../../format/payment-uri';
import { taviOf } from '../../format/tavi-text';
import { OverlayFrame } from '../../widgets/OverlayFrame';
import { readDestinationInput } from './destination-input';
import { confirmSend, estimateFee, type SendFields } from './send-flow';
import { bridgeSendEngine } from './send-engine';
import { type FeeEstimate, type PendingSend, type SendConditions } from './send-rules';
import { SendDone } from './SendDone';
import { SendFormStep } from './SendFormStep';
import { SendSummary } from './SendSummary';
import './send.css';

export type SendStep = 'form' | 'confirm' | 'sending' | 'done';

export interface SendFormProps {
  /** A payment link or address the form opens filled from. */
  initialText?: string;
  onClose: () => void;
}

export function SendForm({ initialText, onClose }: SendFormProps) {
  const bridge = useBridge();
  const state = useEngineState();
  const engine = useMemo(() => bridgeSendEngine(bridge), [bridge]);
  const { contacts, save: saveContact } = useContacts();
  const networkPrefix = activeNetworkPrefix(state.receiveAddress, state.networkId);
  const [initial] = useState(() => (initialText ? readDestinationInput(initialText, networkPrefix) : null));
  const [fields, setFields] = useState<SendFields>({
    destination: initial?.destination ?? '',
    amountText: initial?.kind === 'request' ? (initial.amountText ?? '') : '',
    priorityFeeText: '',
  });
  const [step, setStep] = useState<SendStep>('form');
  const [error, setError] = useState<string | null>(null);
  const [estimating, setEstimating] = useState(false);
  const [pendingSend, setPendingSend] = useState<PendingSend | null>(null);
  const [estimate, setEstimate] = useState<FeeEstimate | null>(null);
  const [sentTxids, setSentTxids] = useState<string[]>([]);
  const [priorityFeeConfirmed, setPriorityFeeConfirmed] = useState(false);
  const [note, setNote] = useState<string | null>(initial?.kind === 'request' ? initial.note : null);
  // One action at a time, whatever the clicks: a second press while the first
  // is still checking or sending does nothing.
  const acting = useRef(false);

  const conditionsNow = (): SendConditions => {
    const now = bridge.state ?? INITIAL_ENGINE_STATE;
    return { conn: now.conn, synced: now.synced, matureTavi: taviOf(now.balance.mature) };
  };

  const onEstimate = async () => {
    if (acting.current) return;
    acting.current = true;
    setError(null);
    try {
      const outcome = await estimateFee(engine, conditionsNow(), fields, () => setEstimating(true));
      if (outcome.ok) {
        setPendingSend(outcome.pendingSend);
        setEstimate(outcome.estimate);
        setPriorityFeeConfirmed(false);
        setStep('confirm');
      } else {
        setError(outcome.error);
      }
    } finally {
      setEstimating(false);
      acting.current = false;
    }
  };

  const onConfirm = async () => {
    if (acting.current) return;
    acting.current = true;
    setError(null);
    try {
      const quote = pendingSend && estimate ? { pending: pendingSend, estimate } : null;
      const outcome = await confirmSend(engine, conditionsNow, quote, priorityFeeConfirmed, () => setStep('sending'));
      if (outcome.step === 'done') {
        setSentTxids(outcome.txids);
      } else {
        setError(outcome.error);
        if ('estimate' in outcome) setEstimate(outcome.estimate);
      }
      setStep(outcome.step);
    } finally {
      acting.current = false;
    }
  };

  const onBack = () => {
    setError(null);
    setStep('form');
  };

  let view;
  if (step === 'done') {
    const destination = pendingSend?.destination ?? '';
    view = (
      <SendDone
        txids={sentTxids}
        contactName={contactNameFor(contacts, destination)}
        onSaveContact={(name) => saveContact(destination, name)}
        onDone={onClose}
      />
    );
  } else if (step !== 'form' && pendingSend && estimate) {
    view = (
      <SendSummary
        pending={pendingSend}
        contactName={contactNameFor(contacts, pendingSend.destination)}
        note={note}
        estimate={estimate}
        sending={step === 'sending'}
        error={error}
        priorityFeeConfirmed={priorityFeeConfirmed}
        onPriorityFeeConfirmed={setPriorityFeeConfirmed}
        onBack={onBack}
        onConfirm={() => void onConfirm()}
      />
    );
  } else {
    view = (
      <SendFormStep
        fields={fields}
        onFields={setFields}
        conn={state.conn}
        synced={state.synced}
        matureTavi={taviOf(state.balance.mature)}
        addressPrefix={state.addressPrefix}
        networkPrefix={networkPrefix}
        contacts={contacts}
        initialRequestError={initial?.kind === 'refused' ? initial.error : null}
        note={note}
        onNote={setNote}
        estimating={estimating}
        error={error}
        onError={setError}
        onEstimate={() => void onEstimate()}
      />
    );
  }

  return (
    <OverlayFrame title="Send TVO" onClose={onClose}>
      {view}
    </OverlayFrame>
  );
}
