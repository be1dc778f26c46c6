// The "send" overlay: form → confirm → sending → done. Closing it at any step
// discards everything; a send already started goes on in the engine.

import { useMemo, useReducer, useRef, useState } from 'react';
import { INITIAL_ENGINE_STATE, useBridge, useEngineState } from '../../bridge';
import { contactNameFor } from '../../contacts/contact-rules';
import { useContacts } from '../../contacts/use-contacts';
import { activeNetworkPrefix } from '../../format/payment-uri';
import { taviOf } from '../../format/tavi-text';
import { OverlayFrame } from '../../widgets/OverlayFrame';
import { readDestinationInput } from './destination-input';
import { confirmSend, estimateFee } from './send-flow';
import { bridgeSendEngine } from './send-engine';
import { type SendConditions } from './send-rules';
import { initialSendScreen, sendStep } from './send-steps';
import { SendDone } from './SendDone';
import { SendFormStep } from './SendFormStep';
import { SendSummary } from './SendSummary';
import './send.css';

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
  const [screen, dispatch] = useReducer(sendStep, null, () =>
    initialSendScreen(
      {
        destination: initial?.destination ?? '',
        amountText: initial?.kind === 'request' ? (initial.amountText ?? '') : '',
        priorityFeeText: '',
      },
      initial?.kind === 'request' ? initial.note : null,
    ),
  );
  const { at, error } = screen;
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
    dispatch({ type: 'pressed' });
    try {
      const outcome = await estimateFee(engine, conditionsNow(), screen.fields, () => dispatch({ type: 'estimating' }));
      dispatch({ type: 'estimated', outcome });
    } finally {
      acting.current = false;
    }
  };

  const onConfirm = async () => {
    if (acting.current || at.step !== 'confirm') return;
    acting.current = true;
    dispatch({ type: 'pressed' });
    try {
      const outcome = await confirmSend(engine, conditionsNow, at.quote, at.priorityFeeConfirmed, () =>
        dispatch({ type: 'sending' }),
      );
      dispatch({ type: 'confirmed', outcome });
    } finally {
      acting.current = false;
    }
  };

  let view;
  if (at.step === 'done') {
    view = (
      <SendDone
        txids={at.txids}
        contactName={contactNameFor(contacts, at.destination)}
        onSaveContact={(name) => saveContact(at.destination, name)}
        onDone={onClose}
      />
    );
  } else if (at.step === 'confirm' || at.step === 'sending') {
    view = (
      <SendSummary
        pending={at.quote.pending}
        contactName={contactNameFor(contacts, at.quote.pending.destination)}
        note={screen.note}
        estimate={at.quote.estimate}
        sending={at.step === 'sending'}
        error={error}
        priorityFeeConfirmed={at.priorityFeeConfirmed}
        onPriorityFeeConfirmed={(confirmed) => dispatch({ type: 'priorityFeeConfirmed', confirmed })}
        onBack={() => dispatch({ type: 'back' })}
        onConfirm={() => void onConfirm()}
      />
    );
  } else {
    view = (
      <SendFormStep
        fields={screen.fields}
        onFields={(fields) => dispatch({ type: 'edited', fields })}
        conn={state.conn}
        synced={state.synced}
        matureTavi={taviOf(state.balance.mature)}
        addressPrefix={state.addressPrefix}
        networkPrefix={networkPrefix}
        contacts={contacts}
        initialRequestError={initial?.kind === 'refused' ? initial.error : null}
        note={screen.note}
        onNote={(note) => dispatch({ type: 'noted', note })}
        estimating={at.estimating}
        error={error}
        onError={(shown) => dispatch({ type: 'errorShown', error: shown })}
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
