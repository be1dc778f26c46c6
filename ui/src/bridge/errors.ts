// Errors of the bridge: the engine's message, shown as it comes, and its kind,
// which lets a screen react without reading the message.

import { ERROR_KINDS, type ErrorKind } from './wire.generated';

export { ERROR_KINDS, type ErrorKind };

export function isErrorKind(value: unknown): value is ErrorKind {
  return typeof value === 'string' && (ERROR_KINDS as readonly string[]).includes(value);
}

/** A failed bridge call. `message` is the engine's text (may be empty);
 *  `kind` is "internal" when the answer named none or one unknown here. */
export class BridgeError extends Error {
  readonly kind: ErrorKind;

  constructor(message: string, kind: unknown = 'internal') {
    super(message);
    this.name = 'BridgeError';
    this.kind = isErrorKind(kind) ? kind : 'internal';
  }
}

/** The text a form shows for a failure: the error's own message, or
 *  `fallback` when it has none. */
export function errorText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return fallback;
}
