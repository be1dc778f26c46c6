import { describe, expect, it } from 'vitest';
import {
  autoLockChoicesFor,
  autoLockMinutesValue,
  fieldsForNetwork,
  HOST_SHAPE_PROBLEM,
  nodeForm,
  PORT_RANGE_PROBLEM,
  savedNodeSettings,
  splitNodeUrl,
  type NodeFields,
} from './node-form';
import { NODE_PRESETS } from './node-presets';

describe('splitNodeUrl', () => {
  it.each([
    ['wss://node.tavro.network:23110', { host: 'node.tavro.network', port: '23110', secure: true }],
    ['WSS://Node.Example:443', { host: 'Node.Example', port: '443', secure: true }],
    ['ws://127.0.0.1:23610', { host: '127.0.0.1', port: '23610', secure: false }],
    ['Ws://localhost:1', { host: 'localhost', port: '1', secure: false }],
    ['ws://:23610', { host: '127.0.0.1', port: '23610', secure: false }],
    ['ws://example.org', { host: 'example.org', port: '23110', secure: false }],
    ['', { host: '127.0.0.1', port: '23110', secure: false }],
    ['node:1:2', { host: 'node', port: '1', secure: false }],
    ['ws://[::1]:23610', { host: '[', port: '', secure: false }],
  ])('%s → %o', (url, fields) => {
    expect(splitNodeUrl(url)).toEqual(fields);
  });
});

const form = (host: string, port: string, secure = false) => nodeForm({ host, port, secure });

describe('nodeForm', () => {
  it.each([
    // host, port, secure → url, valid, insecure remote
    ['127.0.0.1', '23610', false, 'ws://127.0.0.1:23610', true, false],
    ['  127.0.0.1 ', ' 23 110 ', false, 'ws://127.0.0.1:23110', true, false],
    ['localhost', '23110x', false, 'ws://localhost:23110', true, false],
    ['LOCALHOST', '23610', false, 'ws://LOCALHOST:23610', true, false],
    ['127.0.0.1', '', false, 'ws://127.0.0.1:23110', true, false],
    ['127.0.0.1', '   ', false, 'ws://127.0.0.1:23110', true, false],
    ['127.0.0.1', 'abc', false, 'ws://127.0.0.1:', false, false],
    ['10.0.0.5', '23110', false, 'ws://10.0.0.5:23110', false, true],
    ['10.0.0.5', '23110', true, 'wss://10.0.0.5:23110', true, false],
    ['node.tavro.network', '23110', true, 'wss://node.tavro.network:23110', true, false],
    ['127.0.0.2', '23110', false, 'ws://127.0.0.2:23110', false, true],
    ['', '23110', false, 'ws://:23110', false, false],
    ['   ', '23110', true, 'wss://:23110', false, false],
  ])('%s : %s (wss %s) → %s, valid %s, insecure remote %s', (host, port, secure, url, valid, insecureRemote) => {
    const result = form(host, port, secure);
    expect(result.url).toBe(url);
    expect(result.valid).toBe(valid);
    expect(result.insecureRemote).toBe(insecureRemote);
  });

  it('shows "…" for an empty host', () => {
    expect(form('', '', true).shownUrl).toBe('wss://…:23110');
    expect(form('node', '1', true).shownUrl).toBe('wss://node:1');
  });

  // A url that may be saved has a bare host and a port the node can listen
  // on: a scheme, a path or a blank typed into the host would make another
  // url than the one meant, even over wss.
  it.each([
    ['ws://127.0.0.1', '23610', HOST_SHAPE_PROBLEM],
    ['wss://node.example', '23610', HOST_SHAPE_PROBLEM],
    ['node.example/rpc', '23610', HOST_SHAPE_PROBLEM],
    ['my node', '23610', HOST_SHAPE_PROBLEM],
    ['node.example.', '23610', HOST_SHAPE_PROBLEM],
    ['-node', '23610', HOST_SHAPE_PROBLEM],
    ['node.example', '0', PORT_RANGE_PROBLEM],
    ['node.example', '65536', PORT_RANGE_PROBLEM],
    ['node.example', 'port', PORT_RANGE_PROBLEM],
    ['node.example', '99999999999999999999', PORT_RANGE_PROBLEM],
    ['node.example', '65535', null],
    ['node.example', '1', null],
    ['node-1.example', '023110', null],
  ])('host %j, port %j over wss: %s', (host, port, problem) => {
    const result = form(host, port, true);
    expect(result.hostProblem ?? result.portProblem).toBe(problem);
    expect(result.valid).toBe(problem === null);
  });
});

describe('fieldsForNetwork', () => {
  const typed: NodeFields = { host: '192.168.1.9', port: '16110', secure: true };

  it.each(Object.entries(NODE_PRESETS))('%s fills its preset', (networkId, preset) => {
    const fields = fieldsForNetwork(typed, networkId);
    expect(savedNodeSettings(fields, networkId)).toEqual(preset);
  });

  it('devnet fills 127.0.0.1, 23610 and clears Secure', () => {
    expect(fieldsForNetwork(typed, 'devnet')).toEqual({ host: '127.0.0.1', port: '23610', secure: false });
  });

  it('simnet keeps what was typed', () => {
    expect(fieldsForNetwork(typed, 'simnet')).toBe(typed);
  });

  it('the public presets are secure on ports 23110 and 23210', () => {
    expect(NODE_PRESETS.mainnet.url).toMatch(/^wss:\/\/[a-z.]+:23110$/);
    expect(NODE_PRESETS['testnet-10'].url).toMatch(/^wss:\/\/[a-z.]+:23210$/);
  });
});

describe('auto-lock minutes', () => {
  it.each([
    ['5', 5],
    ['0', 0],
    ['1440', 1440],
    ['1441', 1440],
    ['99999', 1440],
    ['-3', 0],
    ['7.9', 7],
    ['', 0],
    ['soon', 0],
    ['Infinity', 0],
  ])('%j saves as %d', (text, minutes) => {
    expect(autoLockMinutesValue(text)).toBe(minutes);
  });

  it('lists the fixed choices, and a stored odd value by its number', () => {
    expect(autoLockChoicesFor('5').map((c) => c.label)).toEqual([
      '1 minute',
      '5 minutes',
      '15 minutes',
      '30 minutes',
      '1 hour',
      '4 hours',
      'Never',
    ]);
    expect(autoLockChoicesFor('0').at(-1)).toEqual({ value: '0', label: 'Never' });
    expect(autoLockChoicesFor('90').at(-1)).toEqual({ value: '90', label: '90' });
  });
});
