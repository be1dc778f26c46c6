import { describe, expect, it } from 'vitest';
import contract from './bridge-contract.json';
import { COMMAND_NAMES } from './commands';
import { SNAPSHOT_MEMBERS } from './engine-state';
import { ERROR_KINDS } from './errors';

// bridge-contract.json is what the native side is checked against too: a
// command, snapshot member or error kind known on one side only fails here or
// in the native contract test.
describe('the typed bridge matches the bridge contract', () => {
  it.each([
    ['commands', Object.keys(COMMAND_NAMES), contract.commands],
    ['snapshot members', Object.keys(SNAPSHOT_MEMBERS), contract.snapshot],
    ['error kinds', [...ERROR_KINDS], contract.errorKinds],
  ])('%s', (_what, page, file) => {
    const pageOnly = page.filter((name) => !file.includes(name));
    const fileOnly = file.filter((name) => !page.includes(name));
    expect({ pageOnly, fileOnly }).toEqual({ pageOnly: [], fileOnly: [] });
  });

  it('keeps every list of the file sorted and without repeats', () => {
    for (const list of [contract.commands, contract.snapshot, contract.errorKinds]) {
      expect(list).toEqual([...new Set(list)].sort());
    }
  });
});
