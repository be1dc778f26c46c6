// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  amountPreview,
  cleanDestination,
  confirmCheck,
  formConnectionError,
  mapSendError,
  maxSendable,
  priorityFeeNeedsConfirmation,
  readAmounts,
  sendMaxAmountText,
  type SendConditions,
} from './send-rules';

const TVO = 100_000_000n;

describe('mapSendError', () => {
  const unknownOutcome =
    '[submit] Connection closed by the node. The node\'s answer about transaction ab12 was lost and it cannot be ' +
    'asked now. The payment is listed as unconfirmed until the wallet has checked it with the node; do not send ' +
    'it again meanwhile.';
  it.each([
    ['wrong_password', 'Could not decrypt the stored secret', 'Wrong password.'],
    ['not_synced', 'Connect to a synced node first.', 'Not connected to a node.'],
    ['not_connected', '[submit] Not connected to the node.', 'Not connected to a node.'],
    // The kind decides, never the words: these hold "connect", "address",
    // "password" or "not enough" and still show as they are.
    ['outcome_unknown', unknownOutcome, unknownOutcome],
    ['not_found', 'No change address available.', 'No change address available.'],
    ['failed', 'Key derivation does not match this wallet\'s addresses.', 'Key derivation does not match this wallet\'s addresses.'],
    ['node_refused', '[submit] not enough mass for the password script', '[submit] not enough mass for the password script'],
    ['busy', 'Another transaction is already in progress. Please wait.', 'Another transaction is already in progress. Please wait.'],
    ['invalid_input', 'Amount + network fee exceeds your balance.', 'Amount + network fee exceeds your balance.'],
    ['internal', '', ''],
  ] as const)('%s: %j', (kind, message, shown) => {
    expect(mapSendError(kind, message)).toBe(shown);
  });
});

describe('a priority fee that asks for a second confirmation', () => {
  it.each([
    [100n * TVO, 0n, false],
    [100n * TVO, 10n * TVO, false], // exactly 10 %
    [100n * TVO, 10n * TVO + 1n, true],
    [TVO, TVO / 10n, false],
    [TVO, TVO / 10n + 1n, true],
    [1_000n * TVO, 10n * TVO, false], // at the ceiling
    [1_000n * TVO, 10n * TVO + 1n, true], // above it, though under 10 %
    [1n, 21_000_000n * TVO, true],
  ])('amount %s, priority fee %s: %s', (amountTavi, priorityFeeTavi, asks) => {
    expect(priorityFeeNeedsConfirmation({ amountTavi, priorityFeeTavi })).toBe(asks);
  });
});

describe('amount preview', () => {
  it.each([
    ['', null],
    ['   ', null],
    ['1,234.5', { error: false, text: '= 1,234.5 TVO' }],
    ['5', { error: false, text: '= 5.0 TVO' }],
    ['1 000 000', { error: false, text: '= 1,000,000.0 TVO' }],
    ['.5', { error: false, text: '= 0.5 TVO' }],
    ['0.00000001', { error: false, text: '= 0.00000001 TVO' }],
    ['0', { error: false, text: '= 0.0 TVO' }],
    ['1,5', { error: true, text: 'Use a dot for decimals (e.g. 12.5), not a comma.' }],
    ['-1', { error: true, text: 'Invalid amount.' }],
    ['1e8', { error: true, text: 'Invalid amount.' }],
    ['0.000000001', { error: true, text: 'Invalid amount.' }],
    ['9'.repeat(30), { error: true, text: 'Invalid amount.' }],
    ['١٢٣', { error: true, text: 'Invalid amount.' }],
  ])('%j', (typed, preview) => {
    expect(amountPreview(typed)).toEqual(preview);
  });
});

describe('send max', () => {
  it.each([
    [0n, 0n, '0'],
    [30_000_000n, 0n, '0'],
    [30_000_001n, 1n, '0.00000001'],
    [150_000_000n, 120_000_000n, '1.2'],
    [1_000_030_000_000n, 1_000_000_000_000n, '10,000'],
  ])('mature %s tavi leaves %s tavi to send', (mature, max, text) => {
    expect(maxSendable(mature)).toBe(max);
    expect(sendMaxAmountText(mature)).toBe(text);
  });
});

describe('reading the amounts', () => {
  const mature = 10n * TVO;
  it.each([
    ['', '', { ok: false, error: 'Enter an amount.' }],
    ['0', '', { ok: false, error: 'Amount must be greater than 0.' }],
    ['0.0', '', { ok: false, error: 'Amount must be greater than 0.' }],
    ['1,5', '', { ok: false, error: 'Use a dot for decimals (e.g. 12.5), not a comma.' }],
    ['-1', '', { ok: false, error: 'Invalid amount.' }],
    ['10.00000001', '', { ok: false, error: 'Amount exceeds your available (mature) balance.' }],
    ['2', 'abc', { ok: false, error: 'Invalid amount.' }],
    ['2', '0,1', { ok: false, error: 'Use a dot for decimals (e.g. 12.5), not a comma.' }],
    // The fee is read before the amount is compared with the balance.
    ['0', 'x', { ok: false, error: 'Invalid amount.' }],
    ['10', '', { ok: true, value: { amountTavi: 10n * TVO, priorityFeeTavi: 0n } }],
    [' 2 .5 ', '  ', { ok: true, value: { amountTavi: 250_000_000n, priorityFeeTavi: 0n } }],
    ['1', '0.1', { ok: true, value: { amountTavi: TVO, priorityFeeTavi: 10_000_000n } }],
  ])('amount %j, fee %j', (amount, fee, outcome) => {
    expect(readAmounts(amount, fee, mature)).toEqual(outcome);
  });
});

describe('destination', () => {
  it.each([
    ['  tavrodev:qabc  ', 'tavrodev:qabc'],
    ['tavrodev:qab\r\ncd\n', 'tavrodev:qabcd'],
    ['\ttavrodev:q abc', 'tavrodev:qabc'],
    ['', ''],
  ])('%j is sent as %j', (typed, clean) => {
    expect(cleanDestination(typed)).toBe(clean);
  });
});

describe('checks before an estimate and before sending', () => {
  const good: SendConditions = { conn: 'connected', synced: true, matureTavi: 5n * TVO };
  const pending = { destination: 'tavrodev:qx', amountTavi: 2n * TVO, priorityFeeTavi: 0n };

  it.each([
    [{ conn: 'disconnected', synced: false }, 'Not connected to a node.'],
    [{ conn: 'connecting', synced: true }, 'Not connected to a node.'],
    [{ conn: 'connected', synced: false }, 'Node is not synced yet. Please wait.'],
    [{ conn: 'connected', synced: true }, null],
  ] as const)('form check %j', (c, error) => {
    expect(formConnectionError(c)).toBe(error);
  });

  it.each([
    ['no estimate', null, good, true, { error: 'Please estimate the transaction again.', retreat: true }],
    ['node dropped', pending, { ...good, conn: 'disconnected' }, true, { error: 'Not connected to a node.', retreat: false }],
    ['node syncing', pending, { ...good, synced: false }, true, { error: 'Node is not synced. Please wait.', retreat: false }],
    ['address no longer valid', pending, good, false, {
      error: 'Destination address is not valid for the active network.',
      retreat: true,
    }],
    ['balance dropped', pending, { ...good, matureTavi: 2n * TVO - 1n }, true, {
      error: 'Amount now exceeds your available balance.',
      retreat: true,
    }],
    ['all well', pending, { ...good, matureTavi: 2n * TVO }, true, null],
  ] as const)('confirm: %s', (_name, p, c, valid, outcome) => {
    expect(confirmCheck(p, c as SendConditions, valid)).toEqual(outcome);
  });
});
