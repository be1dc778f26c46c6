import { describe, expect, it } from 'vitest';
import { initialSendScreen, sendStep, type Quote, type SendAction, type SendScreen, type SendStep } from './send-steps';

const FIELDS = { destination: 'tavrodev:qqdest', amountText: '25', priorityFeeText: '' };
const QUOTE: Quote = {
  pending: { destination: 'tavrodev:qqdest', amountTavi: 2_500_000_000n, priorityFeeTavi: 0n },
  estimate: { feeTavi: 30_000_000n, totalTavi: 2_530_000_000n },
};
const RISEN = { feeTavi: 40_000_000n, totalTavi: 2_540_000_000n };
const at = (step: SendStep, error: string | null = null): SendScreen => ({ fields: FIELDS, note: 'Invoice 7', error, at: step });
const form = (estimating = false) => ({ step: 'form', estimating }) as const;
const confirm = (priorityFeeConfirmed = false, quote = QUOTE) => ({ step: 'confirm', quote, priorityFeeConfirmed }) as const;
const sending = (priorityFeeConfirmed = false) => ({ step: 'sending', quote: QUOTE, priorityFeeConfirmed }) as const;

describe('sendStep', () => {
  it.each<[string, SendScreen, SendAction, SendScreen]>([
    ['estimating shows on the form', at(form()), { type: 'estimating' }, at(form(true))],
    ['a refused estimate stays on the form with why', at(form(true)), { type: 'estimated', outcome: { ok: false, error: 'Amount exceeds your available balance.' } }, at(form(), 'Amount exceeds your available balance.')],
    ['an estimate opens the summary, priority fee unconfirmed', at(form(true)), { type: 'estimated', outcome: { ok: true, pendingSend: QUOTE.pending, estimate: QUOTE.estimate } }, at(confirm())],
    ['pressing clears the last error', at(confirm(), 'Send failed'), { type: 'pressed' }, at(confirm())],
    ['the priority fee is confirmed on the summary', at(confirm()), { type: 'priorityFeeConfirmed', confirmed: true }, at(confirm(true))],
    ['the summary starts sending', at(confirm(true)), { type: 'sending' }, at(sending(true))],
    ['a sent payment shows its ids for its destination', at(sending()), { type: 'confirmed', outcome: { step: 'done', txids: ['ab'] } }, at({ step: 'done', destination: 'tavrodev:qqdest', txids: ['ab'] })],
    ['a node refusal stays on the summary', at(sending(true)), { type: 'confirmed', outcome: { step: 'confirm', error: 'Rejected by node: x' } }, at(confirm(true), 'Rejected by node: x')],
    ['a risen fee shows the new quote to confirm again', at(sending()), { type: 'confirmed', outcome: { step: 'confirm', error: 'The fee rose', estimate: RISEN } }, at(confirm(false, { ...QUOTE, estimate: RISEN }), 'The fee rose')],
    ['a lost connection goes back to the form', at(sending()), { type: 'confirmed', outcome: { step: 'form', error: 'Not connected to a node.' } }, at(form(), 'Not connected to a node.')],
    ['a failed check before sending stays on the summary', at(confirm()), { type: 'confirmed', outcome: { step: 'confirm', error: 'Confirm the priority fee first (the box above the buttons).' } }, at(confirm(), 'Confirm the priority fee first (the box above the buttons).')],
    ['back keeps the fields and note, drops the error', at(confirm(), 'x'), { type: 'back' }, at(form())],
    ['no going back while sending', at(sending()), { type: 'back' }, at(sending())],
    ['the fields cannot change behind the summary', at(confirm()), { type: 'edited', fields: { ...FIELDS, amountText: '99' } }, at(confirm())],
    ['no estimate lands on the summary', at(confirm()), { type: 'estimated', outcome: { ok: false, error: 'late' } }, at(confirm())],
    ['a late answer does not leave done', at({ step: 'done', destination: 'd', txids: ['ab'] }), { type: 'confirmed', outcome: { step: 'form', error: 'late' } }, at({ step: 'done', destination: 'd', txids: ['ab'] })],
  ])('%s', (_, before, action, after) => {
    expect(sendStep(before, action)).toEqual(after);
  });

  it('keeps the typed fields and the note across a round trip to the summary', () => {
    let screen = initialSendScreen({ destination: '', amountText: '', priorityFeeText: '' }, null);
    screen = sendStep(screen, { type: 'edited', fields: FIELDS });
    screen = sendStep(screen, { type: 'noted', note: 'Invoice 7' });
    screen = sendStep(screen, { type: 'estimated', outcome: { ok: true, pendingSend: QUOTE.pending, estimate: QUOTE.estimate } });
    screen = sendStep(screen, { type: 'back' });
    expect(screen).toEqual(at(form()));
  });
});
