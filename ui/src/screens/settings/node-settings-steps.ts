// The node part of the settings dialog as one value: the copies being
// edited, and whether a save is running or failed. Choosing a network fills
// its preset and starts a fresh connection test.

import { fieldsForNetwork, splitNodeUrl, type NodeFields } from './node-form';
import type { NodeSettings } from '../../bridge';

export interface NodeSettingsEdit {
  fields: NodeFields;
  network: string;
  /** The auto-lock choice, as its option value. */
  minutes: string;
  /** Bumped by a network choice: the connection test starts afresh. */
  testRound: number;
  save: { step: 'editing' } | { step: 'saving' } | { step: 'failed'; error: string };
}

export type NodeSettingsAction =
  | { type: 'edited'; change: Partial<NodeFields> }
  | { type: 'networkChosen'; networkId: string }
  | { type: 'minutesChosen'; minutes: string }
  | { type: 'saving' }
  | { type: 'saveFailed'; error: string }
  | { type: 'saved' };

export function startEditing(current: NodeSettings, autoLockMinutes: number): NodeSettingsEdit {
  return {
    fields: splitNodeUrl(current.url),
    network: current.networkId,
    minutes: String(autoLockMinutes),
    testRound: 0,
    save: { step: 'editing' },
  };
}

export function nodeSettingsStep(edit: NodeSettingsEdit, action: NodeSettingsAction): NodeSettingsEdit {
  switch (action.type) {
    case 'edited':
      return { ...edit, fields: { ...edit.fields, ...action.change } };
    case 'networkChosen':
      return {
        ...edit,
        network: action.networkId,
        fields: fieldsForNetwork(edit.fields, action.networkId),
        testRound: edit.testRound + 1,
      };
    case 'minutesChosen':
      return { ...edit, minutes: action.minutes };
    case 'saving':
      return edit.save.step === 'saving' ? edit : { ...edit, save: { step: 'saving' } };
    case 'saveFailed':
      return edit.save.step === 'saving' ? { ...edit, save: { step: 'failed', error: action.error } } : edit;
    case 'saved':
      return edit.save.step === 'saving' ? { ...edit, save: { step: 'editing' } } : edit;
  }
}
