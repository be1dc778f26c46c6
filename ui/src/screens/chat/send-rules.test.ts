import { describe, expect, it } from 'vitest';
import { chatState, tiers } from './chat-fixtures';
import { boxRows, canContinue, canSend, enterAction } from './send-rules';

describe('the send button', () => {
  const rich = '1000000000';
  it('is enabled with a key, text, a miner, activation and the balance', () => {
    expect(canSend(chatState(), rich, 'hello', false)).toBe(true);
  });

  it.each([
    ['no chat key', { address: null, keyError: 'Wallet is locked.' }, rich, 'hello', false],
    ['blank input', {}, rich, ' \n\t ', false],
    ['empty input', {}, rich, '', false],
    ['the session is sending', { sending: true }, rich, 'hello', false],
    ['the page has a send call out', {}, rich, 'hello', true],
    ['private inference not active', { privateActive: false }, rich, 'hello', false],
    ['no miner on the tier', { tier: 0 }, rich, 'hello', false],
    ['miners not known yet', { tiers: tiers([null, null, null, null, null]) }, rich, 'hello', false],
    ['balance equal to the cost', {}, '230000000', 'hello', false],
  ])('is disabled: %s', (_case, over, mature, input, submitting) => {
    expect(canSend(chatState(over), mature, input, submitting)).toBe(false);
  });
});

describe('the Continue button', () => {
  it.each([
    ['ready', {}, false, true],
    ['sending', { sending: true }, false, false],
    ['page call out', {}, true, false],
    ['not active', { privateActive: false }, false, false],
    ['no miner', { tier: 4 }, false, false],
  ])('%s', (_case, over, submitting, enabled) => {
    expect(canContinue(chatState(over), submitting)).toBe(enabled);
  });

  it('does not look at the balance', () => {
    expect(canContinue(chatState({ keyError: null }), false)).toBe(true);
  });
});

describe('keys in the message box', () => {
  it.each([
    ['Enter, sendable', { key: 'Enter', shiftKey: false, isComposing: false }, true, 'send'],
    ['Enter, not sendable', { key: 'Enter', shiftKey: false, isComposing: false }, false, 'swallow'],
    ['Shift+Enter', { key: 'Enter', shiftKey: true, isComposing: false }, true, 'default'],
    ['Enter while composing', { key: 'Enter', shiftKey: false, isComposing: true }, true, 'default'],
    ['a letter', { key: 'a', shiftKey: false, isComposing: false }, true, 'default'],
  ] as const)('%s', (_case, key, sendable, action) => {
    expect(enterAction(key, sendable)).toBe(action);
  });

  it.each([
    [20, 20, 1],
    [0, 20, 1],
    [61, 20, 3],
    [400, 20, 8],
    [20, 0, 1],
  ])('content %d px at %d px a line → %d rows', (height, line, rows) => {
    expect(boxRows(height, line)).toBe(rows);
  });
});
