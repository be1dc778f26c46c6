// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { MAX_REQUEST_CHARS, parsePaymentText, paymentUri, type PaymentRequest } from './payment-uri';

const PAYLOAD = 'qr8n4zsv5rfsw9gak4q7j7m9nc0ss0ncrcn9l6q6jhmwdl2xkpyl2u8xx5lm3c';
const ADDRESS = `tavrodev:${PAYLOAD}`;

function read(text: string) {
  return parsePaymentText(text, 'tavrodev');
}

describe('writing and reading back', () => {
  it.each<[string, PaymentRequest]>([
    ['address only', { address: ADDRESS, amountTavi: null, message: null }],
    ['smallest amount', { address: ADDRESS, amountTavi: 1n, message: null }],
    ['largest amount', { address: ADDRESS, amountTavi: (1n << 64n) - 1n, message: null }],
    ['message only', { address: ADDRESS, amountTavi: null, message: 'Rent' }],
    [
      'reserved and non-ASCII characters',
      { address: ADDRESS, amountTavi: 150_000_000n, message: "Invoice #42 & 50% = ok? (l'été) + 漢字 😀 a/b" },
    ],
    ['right-to-left text', { address: ADDRESS, amountTavi: 12_345n, message: '\u202eשלום\u202c' }],
  ])('%s survives a round trip', (_name, request) => {
    expect(read(paymentUri(request))).toEqual({ ok: true, request });
  });

  it('writes exact decimals and percent-encodes every reserved character', () => {
    expect(paymentUri({ address: ADDRESS, amountTavi: 150_000_000n, message: "a b&c=d+e?f#g!h'i(j)k*l/m" })).toBe(
      `${ADDRESS}?amount=1.5&message=a%20b%26c%3Dd%2Be%3Ff%23g%21h%27i%28j%29k%2Al%2Fm`,
    );
    expect(paymentUri({ address: ADDRESS, amountTavi: 1n, message: '' })).toBe(`${ADDRESS}?amount=0.00000001`);
  });

  it('refuses to write an amount of 0', () => {
    expect(() => paymentUri({ address: ADDRESS, amountTavi: 0n, message: null })).toThrow('greater than 0');
  });
});

describe('reading what another wallet wrote', () => {
  it.each<[string, string, Partial<PaymentRequest>]>([
    ['a plain address', ADDRESS, { address: ADDRESS }],
    ['an address without its prefix', PAYLOAD, { address: ADDRESS }],
    ['a prefix without a query', `  ${ADDRESS}\n`, { address: ADDRESS }],
    ['an upper-case scheme', `TAVRODEV:${PAYLOAD}?amount=2`, { address: ADDRESS, amountTavi: 200_000_000n }],
    ['a bare payload with a query', `${PAYLOAD}?amount=0.5`, { address: ADDRESS, amountTavi: 50_000_000n }],
    ['an empty query', `${ADDRESS}?`, { amountTavi: null }],
    ['a "+" kept as a plus sign', `${ADDRESS}?message=1+1`, { message: '1+1' }],
    ['an empty message', `${ADDRESS}?message=&amount=1`, { message: null, amountTavi: 100_000_000n }],
    ['unknown parameters ignored', `${ADDRESS}?label=Shop&amount=3&&x`, { amountTavi: 300_000_000n }],
    ['whole-number amount with trailing zeros', `${ADDRESS}?amount=7.10000000`, { amountTavi: 710_000_000n }],
  ])('%s', (_name, text, expected) => {
    const parsed = read(text);
    expect(parsed.ok).toBe(true);
    if (parsed.ok) expect(parsed.request).toMatchObject(expected);
  });
});

describe('refusals', () => {
  it.each<[string, string, RegExp]>([
    ['empty text', '   ', /Paste an address/],
    ['another network', `tavro:${PAYLOAD}?amount=1`, /another network \(tavro:\); this wallet is on tavrodev:/],
    ['another scheme', `bitcoin:${PAYLOAD}`, /not a Tavro address/],
    ['a web link', 'https://example.com/?amount=1', /not a Tavro address/],
    ['a path after the scheme', `tavrodev://${PAYLOAD}`, /address in this request is not valid/],
    ['exponent notation', `${ADDRESS}?amount=1e3`, /“1e3” is not a plain decimal/],
    ['a negative amount', `${ADDRESS}?amount=-1`, /“-1” is not a plain decimal/],
    ['a comma as decimal separator', `${ADDRESS}?amount=1,5`, /not a plain decimal/],
    ['an amount without a value', `${ADDRESS}?amount`, /not a plain decimal/],
    ['nine decimals', `${ADDRESS}?amount=0.000000001`, /more than 8 decimals/],
    ['above 64 bits of tavi', `${ADDRESS}?amount=184467440737.09551616`, /above the largest amount/],
    ['an amount of 0', `${ADDRESS}?amount=0.0`, /amount is 0/],
    ['a doubled amount', `${ADDRESS}?amount=1&amount=1000`, /“amount” more than once/],
    ['a doubled message', `${ADDRESS}?message=a&message=b`, /“message” more than once/],
    ['a required parameter', `${ADDRESS}?amount=1&req-expires=99`, /requires “req-expires”/],
    ['a NUL in the message', `${ADDRESS}?message=a%00b`, /control characters/],
    ['a line break in the message', `${ADDRESS}?message=a%0Ab`, /control characters/],
    ['broken percent-encoding', `${ADDRESS}?message=%E0%A4%A`, /not valid percent-encoded UTF-8/],
    ['an encoded lone surrogate', `${ADDRESS}?message=%ED%A0%80`, /not valid percent-encoded UTF-8/],
    ['100 KB of query', `${ADDRESS}?message=${'x'.repeat(100_000)}`, /too long for a payment request/],
  ])('%s', (_name, text, error) => {
    const parsed = read(text);
    expect(parsed.ok).toBe(false);
    if (!parsed.ok) expect(parsed.error).toMatch(error);
  });

  it('takes a request right at the length limit and refuses one character more', () => {
    const at = `${ADDRESS}?message=${'x'.repeat(MAX_REQUEST_CHARS - ADDRESS.length - 9)}`;
    expect(at).toHaveLength(MAX_REQUEST_CHARS);
    expect(read(at).ok).toBe(true);
    expect(read(`${at}x`).ok).toBe(false);
  });
});
