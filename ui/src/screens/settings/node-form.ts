// The node part of the settings dialog as pure rules: what the fields start
// from, the url they make, whether it may be tested and saved, and the
// network and auto-lock choices.

import type { NodeSettings } from '../../bridge/engine-state';
import { NODE_PRESETS } from './node-presets';

/** The node fields as typed. */
export interface NodeFields {
  host: string;
  port: string;
  secure: boolean;
}

/** What the typed fields make, recomputed on every change. */
export interface NodeForm {
  hostText: string;
  portText: string;
  url: string;
  /** The url with "…" where the host is still empty. */
  shownUrl: string;
  /** A plain-WebSocket url to another machine: refused, with a warning. */
  insecureRemote: boolean;
  /** Why the host as typed cannot make a url, or null. */
  hostProblem: string | null;
  /** Why the port as typed cannot make a url, or null. */
  portProblem: string | null;
  /** May be tested and saved. */
  valid: boolean;
}

export const DEFAULT_PORT = '23110';

export const HOST_SHAPE_PROBLEM = 'Enter only the host name or IPv4 address — no “ws://”, port, path or spaces.';
export const PORT_RANGE_PROBLEM = 'The port must be a number from 1 to 65535.';

// A host name or an IPv4 address; anything else (a pasted scheme, a path, a
// blank inside) would make another url than the one the user meant.
const HOST_SHAPE = /^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$/;

/** Splits a stored url into the fields. Hosts are names or IPv4 addresses:
 *  the rest after the scheme is split at colons. */
export function splitNodeUrl(url: string): NodeFields {
  const secure = /^wss:\/\//i.test(url);
  const rest = url.replace(/^wss?:\/\//i, '');
  const [host = '', port] = rest.split(':');
  return { host: host || '127.0.0.1', port: port ?? DEFAULT_PORT, secure };
}

function isLocalHost(hostText: string): boolean {
  const lower = hostText.toLowerCase();
  return lower === '127.0.0.1' || lower === 'localhost';
}

export function nodeForm(fields: NodeFields): NodeForm {
  const hostText = fields.host.trim();
  const portText = (fields.port.trim() || DEFAULT_PORT).replace(/\D/g, '');
  const scheme = fields.secure ? 'wss' : 'ws';
  const url = `${scheme}://${hostText}:${portText}`;
  const shownUrl = `${scheme}://${hostText || '…'}:${portText}`;
  const insecureRemote = !fields.secure && hostText !== '' && !isLocalHost(hostText);
  const hostProblem = hostText !== '' && !HOST_SHAPE.test(hostText) ? HOST_SHAPE_PROBLEM : null;
  const port = Number(portText);
  const portProblem = portText === '' || port < 1 || port > 65535 ? PORT_RANGE_PROBLEM : null;
  const valid = hostText !== '' && !insecureRemote && hostProblem === null && portProblem === null;
  return { hostText, portText, url, shownUrl, insecureRemote, hostProblem, portProblem, valid };
}

/** Choosing a network fills the node of its preset; a network without one
 *  (simnet) keeps what was typed. */
export function fieldsForNetwork(fields: NodeFields, networkId: string): NodeFields {
  const preset = NODE_PRESETS[networkId];
  return preset ? splitNodeUrl(preset.url) : fields;
}

export interface Choice<T> {
  value: T;
  label: string;
}

export const NETWORK_CHOICES: readonly Choice<string>[] = [
  { value: 'mainnet', label: 'mainnet' },
  { value: 'testnet-10', label: 'testnet-10' },
  { value: 'devnet', label: 'devnet (local bench)' },
  { value: 'simnet', label: 'simnet' },
];

export const AUTO_LOCK_CHOICES: readonly Choice<number>[] = [
  { value: 1, label: '1 minute' },
  { value: 5, label: '5 minutes' },
  { value: 15, label: '15 minutes' },
  { value: 30, label: '30 minutes' },
  { value: 60, label: '1 hour' },
  { value: 240, label: '4 hours' },
  { value: 0, label: 'Never' },
];

/** The auto-lock choices with a stored value that is none of them added,
 *  labelled by its number. */
export function autoLockChoicesFor(current: string): Choice<string>[] {
  const choices = AUTO_LOCK_CHOICES.map(({ value, label }) => ({ value: String(value), label }));
  if (!choices.some((choice) => choice.value === current)) choices.push({ value: current, label: current });
  return choices;
}

/** The minutes as saved: rounded down, 0 when not a number, within 0–1440. */
export function autoLockMinutesValue(text: string): number {
  const value = Math.floor(Number(text));
  if (!Number.isFinite(value)) return 0;
  return Math.min(1440, Math.max(0, value));
}

/** What "Save settings" hands to the root. */
export function savedNodeSettings(fields: NodeFields, networkId: string): NodeSettings {
  return { url: nodeForm(fields).url, networkId };
}
