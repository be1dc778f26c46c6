import { describe, expect, it } from 'vitest';
import {
  answerMeta,
  durationText,
  failedText,
  firstSentence,
  minerCountLabel,
  pendingLine,
  requestLinkText,
  requestUrl,
  tierOptions,
  tvoText,
  warningLines,
  webModeTooltip,
} from './chat-texts';
import { SENT_AT, chatState, message, tiers } from './chat-fixtures';

describe('model picker', () => {
  it.each([
    [null, '…'],
    [0, 'no miner'],
    [1, '1 miner'],
    [2, '2 miners'],
    [1234, '1234 miners'],
  ])('miners %j read %j', (miners, label) => {
    expect(minerCountLabel(miners)).toBe(label);
  });

  it('lists the five tiers with their miner counts', () => {
    expect(tierOptions(tiers([null, 0, 1, 2, 7]))).toEqual([
      { value: '0', label: 'Qwen3.5-9B · …' },
      { value: '1', label: 'GLM-4-9B · no miner' },
      { value: '2', label: 'Gemma-4-12B · 1 miner' },
      { value: '3', label: 'Qwen3.8-27B · 2 miners' },
      { value: '4', label: 'Kimi-Linear-48B · 7 miners' },
    ]);
  });

  it.each([
    ['230000000', '2.3'],
    ['80000000', '0.8'],
    ['100000000000', '1000'],
    ['1', '0.00000001'],
    ['', '0'],
  ])('cost %s tavi reads %s TVO', (tavi, text) => {
    expect(tvoText(tavi)).toBe(text);
  });
});

describe('durations', () => {
  it.each([
    [-5_000, '0 s'],
    [0, '0 s'],
    [499, '0 s'],
    [500, '1 s'],
    [59_499, '59 s'],
    [59_500, '1 min 00 s'],
    [187_000, '3 min 07 s'],
    [3_600_000, '60 min 00 s'],
  ])('%d ms → %s', (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });
});

describe('lines under a message', () => {
  it.each([
    ['no context', {}, 'Qwen3.8-27B · 2.3 TVO · answered in 42 s · '],
    ['one exchange', { contextUsed: 1 }, 'Qwen3.8-27B · 2.3 TVO · answered in 42 s · 1 earlier exchange as context · '],
    ['three exchanges', { contextUsed: 3, answeredAt: SENT_AT + 61_000 }, 'Qwen3.8-27B · 2.3 TVO · answered in 1 min 01 s · 3 earlier exchanges as context · '],
    ['no answer time', { answeredAt: null }, 'Qwen3.8-27B · 2.3 TVO · '],
  ])('answer meta: %s', (_case, over, line) => {
    expect(answerMeta(message(over))).toBe(line);
  });

  it('links the request by its first 10 characters', () => {
    expect(requestLinkText('ab12cd34ef567890')).toBe('request ab12cd34ef…');
    expect(requestUrl('https://x.example/', 'ab12')).toBe('https://x.example/tx/ab12');
  });

  it.each([
    ['no tick yet', {}, null, 'Sealed to 3 miners of Qwen3.8-27B'],
    ['tick before sending', {}, SENT_AT - 1, 'Sealed to 3 miners of Qwen3.8-27B'],
    ['tick at sending', {}, SENT_AT, 'Sealed to 3 miners of Qwen3.8-27B'],
    ['one miner, waiting', { recipients: 1 }, SENT_AT + 12_300, 'Sealed to 1 miner of Qwen3.8-27B · waiting for the answer… 12 s'],
    [
      'with sources',
      { sources: [{ title: 'a', url: 'https://a' }, { title: 'b', url: 'https://b' }] },
      SENT_AT + 75_000,
      'Sealed to 3 miners of Qwen3.8-27B · 2 web sources attached · waiting for the answer… 1 min 15 s',
    ],
    ['one source', { sources: [{ title: 'a', url: 'https://a' }] }, null, 'Sealed to 3 miners of Qwen3.8-27B · 1 web source attached'],
  ])('pending: %s', (_case, over, tick, line) => {
    expect(pendingLine(message({ status: 'pending', answer: null, answeredAt: null, ...over }), tick)).toBe(line);
  });

  it('says why a message failed, or that there is no answer', () => {
    expect(failedText(message({ status: 'failed', error: 'No miner answered in time.' }))).toBe('No miner answered in time.');
    expect(failedText(message({ status: 'failed', error: null }))).toBe('No answer.');
  });
});

describe('warning lines above the message box', () => {
  const ready = { nodeDaa: '5000', matureTavi: '1000000000' };
  const texts = (...args: Parameters<typeof warningLines>) => warningLines(...args).map((line) => line.text);

  it('shows none when a message can be paid and served', () => {
    expect(texts(chatState(), ready, null)).toEqual([]);
  });

  it('shows every line that applies, in order', () => {
    const chat = chatState({
      keyError: 'No recovery phrase is stored for this wallet.',
      historyNotice: 'The earlier chat history could not be read.',
      privateActive: false,
      activationDaa: '9007199254740991',
      tier: 4,
    });
    expect(texts(chat, { nodeDaa: '1234567', matureTavi: '280000000' }, 'Web search skipped: busy')).toEqual([
      'No recovery phrase is stored for this wallet.',
      'The earlier chat history could not be read.',
      'Private inference activates at DAA 9,007,199,254,740,991 (now 1,234,567).',
      'No miner is serving Kimi-Linear-48B right now. Pick another model or try again in a moment.',
      'Balance too low: a message costs 2.8 TVO.',
      'Web search skipped: busy',
    ]);
    expect(warningLines(chat, ready, 'x').map((line) => line.alert)).toEqual([false, false, false, false, true]);
  });

  it.each([
    ['the node DAA is unknown: no activation line', { privateActive: false }, { nodeDaa: null }, []],
    ['miners not known yet: no miner line', { tiers: tiers([null, null, null, null, null]) }, {}, []],
    ['balance equal to the cost', {}, { matureTavi: '230000000' }, ['Balance too low: a message costs 2.3 TVO.']],
    ['balance one tavi above the cost', {}, { matureTavi: '230000001' }, []],
  ])('%s', (_case, over, engine, expected) => {
    expect(texts(chatState(over), { ...ready, ...engine }, null)).toEqual(expected);
  });
});

describe('web modes', () => {
  it('names the relay in the automatic mode only', () => {
    expect(webModeTooltip('auto', 'search.example')).toBe(
      "Searches the web when the question looks like it needs it (news, prices, dates, 'search: …'). The search query (not your message) goes in clear to the search.example relay.",
    );
    expect(webModeTooltip('on', 'x')).toBe('Searches the web for every message.');
    expect(webModeTooltip('off', 'x')).toBe('Never searches the web.');
  });
});

describe('the announcement of a new answer', () => {
  it.each([
    ['A BlockDAG orders blocks. It keeps them all.', 'A BlockDAG orders blocks.'],
    ['## Fees\n\n**Tier 0** costs 0.8 TVO. More follows.', 'Fees Tier 0 costs 0.8 TVO.'],
    ['```\ncode. here\n```\nAfter the code! Yes.', 'After the code!'],
    ['See [the docs](https://x.example) now.', 'See the docs now.'],
    ['Version 1.5 is out', 'Version 1.5 is out'],
    ['答案是这样的。后面', '答案是这样的。'],
    ['x'.repeat(500), `${'x'.repeat(199)}…`],
  ])('%j → %j', (answer, sentence) => {
    expect(firstSentence(answer)).toBe(sentence);
  });
});
