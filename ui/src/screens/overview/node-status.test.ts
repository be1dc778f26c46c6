import { describe, expect, it } from 'vitest';
import type { ConnectionState } from '../../bridge';
import { connectionLine, nodeWarning, scanOrDaaText, showsConsolidate, showsUtxoIndexBox } from './node-status';

describe('node status', () => {
  it.each<[ConnectionState, boolean, string, string, boolean, string | null]>([
    ['connected', true, 'connected · node synced', 'good', false, null],
    ['connected', false, 'connected · node syncing…', 'warning', false, 'Node is still syncing. Sending is disabled until it catches up.'],
    ['connecting', true, 'connecting…', 'warning', true, 'Not connected. Sending is disabled.'],
    ['disconnected', false, 'disconnected', 'error', false, 'Not connected. Sending is disabled.'],
  ])('%s, synced %s: %j (%s, pulse %s), warning %j', (conn, synced, text, tone, pulse, warning) => {
    expect(connectionLine(conn, synced)).toEqual({ text, tone, pulse });
    expect(nodeWarning(conn, synced)).toBe(warning);
  });

  it.each<[ConnectionState, boolean | null, boolean]>([
    ['connected', false, true],
    ['connected', null, false],
    ['connected', true, false],
    ['disconnected', false, false],
    ['connecting', false, false],
  ])('the --utxoindex box on %s with index %s: %s', (conn, index, shown) => {
    expect(showsUtxoIndexBox(conn, index)).toBe(shown);
  });

  it.each([
    [true, '1234', 'scanning wallet…'],
    [false, '1234', 'DAA 1234'],
    [false, null, ''],
  ])('scanning %s at DAA %s reads %j', (scanning, daa, text) => {
    expect(scanOrDaaText(scanning, daa)).toBe(text);
  });

  it.each<[ConnectionState, boolean, bigint, boolean]>([
    ['connected', true, 1n, true],
    ['connected', true, 0n, false],
    ['connected', false, 5n, false],
    ['disconnected', true, 5n, false],
  ])('"Consolidate" on %s (synced %s) with mature %s: %s', (conn, synced, mature, shown) => {
    expect(showsConsolidate(conn, synced, mature)).toBe(shown);
  });
});
