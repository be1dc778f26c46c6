// Payment requests as text: the receive address followed by a query,
// "tavro:qq…?amount=1.5&message=Invoice%2042". The address text already
// begins with its network prefix and a colon, so it is the URI's scheme and
// path at once. Parameters follow RFC 3986 percent-encoding of UTF-8; a "+"
// is a plus sign, not a space. Unknown parameters are ignored unless their
// name begins with "req-": those are required by the sender and refused.
//
// Everything pasted or scanned is outside input: the parser refuses rather
// than guesses, and says why in the wallet's words.

import { AmountError, corvaToTavi, formatTavi } from './amount';

/** The prefixes of the Tavro networks; any other scheme is not ours. */
export const NETWORK_PREFIXES = ['tavro', 'tavrotest', 'tavrosim', 'tavrodev'] as const;

const PREFIX_OF_NETWORK: Record<string, string> = {
  mainnet: 'tavro',
  'testnet-10': 'tavrotest',
  simnet: 'tavrosim',
  devnet: 'tavrodev',
};

/** The active network's address prefix: that of the wallet's own receive
 *  address when one is open, else the one of the network id ("tavro" when
 *  neither says). */
export function activeNetworkPrefix(receiveAddress: string | null, networkId: string): string {
  const colon = receiveAddress?.indexOf(':') ?? -1;
  if (receiveAddress && colon > 0) return receiveAddress.slice(0, colon);
  return PREFIX_OF_NETWORK[networkId] ?? 'tavro';
}

/** Longer texts are refused before they are read (a QR code holds < 3 KB). */
export const MAX_REQUEST_CHARS = 4_096;

/** The longest message "Request an amount" writes: a short note keeps the
 *  QR code small enough for a phone camera. */
export const MAX_REQUEST_MESSAGE_CHARS = 100;

export interface PaymentRequest {
  /** The whole address, prefix included. */
  address: string;
  /** Null when the request names no amount. */
  amountTavi: bigint | null;
  /** Null when the request carries no message. */
  message: string | null;
}

export type ParsedRequest = { ok: true; request: PaymentRequest } | { ok: false; error: string };

// encodeURIComponent leaves !'()* alone; they are reserved in a query.
function percentEncode(text: string): string {
  return encodeURIComponent(text).replace(/[!'()*]/gu, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

/** The request's text. An amount must be above 0; an empty message is left
 *  out. */
export function paymentUri(request: PaymentRequest): string {
  const params: string[] = [];
  if (request.amountTavi !== null) {
    if (request.amountTavi <= 0n) throw new AmountError('Amount must be greater than 0.');
    params.push(`amount=${formatTavi(request.amountTavi)}`);
  }
  if (request.message) params.push(`message=${percentEncode(request.message)}`);
  return params.length === 0 ? request.address : `${request.address}?${params.join('&')}`;
}

const PAYLOAD = /^[a-z0-9]+$/u;
/** Whether `text` holds a C0 or C1 control or DEL: a request's message is
 *  one line of plain text. */
export function hasControlCharacters(text: string): boolean {
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit < 0x20 || (unit >= 0x7f && unit <= 0x9f)) return true;
  }
  return false;
}

function fail(error: string): ParsedRequest {
  return { ok: false, error };
}

function readAmount(raw: string): { tavi: bigint } | { error: string } {
  if (!/^[0-9]+(?:\.[0-9]+)?$/u.test(raw)) {
    return { error: `The requested amount “${raw.slice(0, 24)}” is not a plain decimal number of TVO.` };
  }
  if ((raw.split('.')[1] ?? '').length > 8) return { error: 'The requested amount has more than 8 decimals.' };
  let tavi: bigint;
  try {
    tavi = corvaToTavi(raw);
  } catch {
    return { error: 'The requested amount is above the largest amount there can be.' };
  }
  if (tavi === 0n) return { error: 'The requested amount is 0.' };
  return { tavi };
}

function readMessage(raw: string): { text: string } | { error: string } {
  let text: string;
  try {
    text = decodeURIComponent(raw);
  } catch {
    return { error: 'The message in this request is not valid percent-encoded UTF-8.' };
  }
  if (hasControlCharacters(text)) return { error: 'The message in this request holds control characters.' };
  return { text };
}

/**
 * Reads a pasted or scanned text: a payment request, an address, or an
 * address without its prefix (the active network's is put in front).
 * `expectedPrefix` is the active network's prefix. The address is only
 * split off here; the engine still validates it like any destination.
 */
export function parsePaymentText(input: string, expectedPrefix: string): ParsedRequest {
  const text = input.trim();
  if (text === '') return fail('Paste an address or a payment request.');
  if (text.length > MAX_REQUEST_CHARS) {
    return fail(`This text is too long for a payment request (more than ${MAX_REQUEST_CHARS.toLocaleString('en-US')} characters).`);
  }
  const question = text.indexOf('?');
  const head = question < 0 ? text : text.slice(0, question);
  const query = question < 0 ? null : text.slice(question + 1);

  const colon = head.indexOf(':');
  // URI schemes are case-insensitive; the payload is read as written.
  const prefix = colon < 0 ? expectedPrefix : head.slice(0, colon).toLowerCase();
  const payload = colon < 0 ? head : head.slice(colon + 1);
  if (!(NETWORK_PREFIXES as readonly string[]).includes(prefix)) {
    return fail('This is not a Tavro address or payment request.');
  }
  if (prefix !== expectedPrefix) {
    return fail(`This request is for another network (${prefix}:); this wallet is on ${expectedPrefix}:.`);
  }
  if (!PAYLOAD.test(payload)) return fail('The address in this request is not valid.');

  const request: PaymentRequest = { address: `${prefix}:${payload}`, amountTavi: null, message: null };
  const seen = new Set<string>();
  for (const part of query === null || query === '' ? [] : query.split('&')) {
    if (part === '') continue;
    const equals = part.indexOf('=');
    const name = equals < 0 ? part : part.slice(0, equals);
    const value = equals < 0 ? '' : part.slice(equals + 1);
    if (name.startsWith('req-')) {
      return fail(`This request requires “${name.slice(0, 40)}”, which this wallet does not know.`);
    }
    if (name !== 'amount' && name !== 'message') continue;
    if (seen.has(name)) return fail(`This request gives “${name}” more than once.`);
    seen.add(name);
    if (name === 'amount') {
      const amount = readAmount(value);
      if ('error' in amount) return fail(amount.error);
      request.amountTavi = amount.tavi;
    } else {
      const message = readMessage(value);
      if ('error' in message) return fail(message.error);
      request.message = message.text === '' ? null : message.text;
    }
  }
  return { ok: true, request };
}
