import { describe, expect, it } from 'vitest';
import { nodeSettingsStep, startEditing, type NodeSettingsAction, type NodeSettingsEdit } from './node-settings-steps';

const START = startEditing({ url: 'ws://127.0.0.1:23610', networkId: 'devnet' }, 5);
const saving: NodeSettingsEdit = { ...START, save: { step: 'saving' } };
const failed: NodeSettingsEdit = { ...START, save: { step: 'failed', error: 'Could not write to local storage.' } };

describe('nodeSettingsStep', () => {
  it('starts from the stored url, network and minutes', () => {
    expect(START).toEqual({
      fields: { host: '127.0.0.1', port: '23610', secure: false },
      network: 'devnet',
      minutes: '5',
      testRound: 0,
      save: { step: 'editing' },
    });
  });

  it.each<[string, NodeSettingsEdit, NodeSettingsAction, NodeSettingsEdit]>([
    ['edits one field', START, { type: 'edited', change: { port: '1' } }, { ...START, fields: { ...START.fields, port: '1' } }],
    [
      'a network with a preset fills it and starts a fresh test',
      START,
      { type: 'networkChosen', networkId: 'testnet-10' },
      { ...START, network: 'testnet-10', fields: { ...START.fields, host: expect.any(String), port: '23210', secure: true }, testRound: 1 },
    ],
    ['simnet keeps the typed node', START, { type: 'networkChosen', networkId: 'simnet' }, { ...START, network: 'simnet', testRound: 1 }],
    ['takes the minutes', START, { type: 'minutesChosen', minutes: '0' }, { ...START, minutes: '0' }],
    ['a new save clears the last failure', failed, { type: 'saving' }, saving],
    ['shows why a save failed', saving, { type: 'saveFailed', error: 'Could not write to local storage.' }, failed],
    ['a save that went through edits on', saving, { type: 'saved' }, START],
    ['no failure without a save', START, { type: 'saveFailed', error: 'late' }, START],
  ])('%s', (_, before, action, after) => {
    expect(nodeSettingsStep(before, action)).toEqual(after);
  });
});
