// How long the page waits for the answer to each command before it gives up
// and lets the form be used again. Each limit is the engine's own time-outs
// for the work behind the command plus a margin: a node read is cut at 20 s,
// a submission at 60 s, unlocking runs the password's key derivation and the
// account's activation, and a consolidation waits up to 10 minutes a round.

import type { CommandName } from './commands';

/** Any command not listed below: one node read or local work. */
export const DEFAULT_TIME_LIMIT_MS = 30_000;

const SECOND = 1_000;
const MINUTE = 60 * SECOND;

/** Commands that need longer than the default; null: no limit, the call
 *  waits on the user (a file dialog). */
const LONGER: Partial<Record<CommandName, number | null>> = {
  // The password's key derivation, then enumerating and activating accounts.
  'engine.init': 2 * MINUTE,
  'engine.open': 2 * MINUTE,
  'engine.finishCreate': 2 * MINUTE,
  'engine.importMnemonic': 2 * MINUTE,
  'engine.addWallet': 2 * MINUTE,
  'engine.selectWallet': 2 * MINUTE,
  'engine.changePassword': 2 * MINUTE,
  'engine.restoreFromFile': 2 * MINUTE,
  'engine.exportWallet': 2 * MINUTE,
  'engine.revealMnemonic': 2 * MINUTE,
  // Connecting to a node, or several node reads in a row.
  'engine.setNode': MINUTE,
  'engine.diagnose': MINUTE,
  'engine.listAccounts': MINUTE,
  // Up to 100 explorer reads of a transaction and node reads of its block.
  'engine.transactionTimes': 2 * MINUTE,
  // Coins, signing and a submission, with the lookup of a lost answer; a
  // chat message adds the miner list, the network figures and a web search.
  'engine.send': 3 * MINUTE,
  'engine.submitInference': 3 * MINUTE,
  'chat.send': 3 * MINUTE,
  'chat.continue': 3 * MINUTE,
  // A run's rounds each wait up to 10 minutes for their coins; the screen
  // follows the run in the state pushes meanwhile.
  'engine.consolidate': 4 * 60 * MINUTE,
  save_escrow_cert: null,
};

/** The time limit of `cmd` in ms; null when it has none. */
export function timeLimitOf(cmd: CommandName): number | null {
  const longer = LONGER[cmd];
  return longer === undefined ? DEFAULT_TIME_LIMIT_MS : longer;
}

/** What a form shows when the engine did not answer in time. */
export const NO_ANSWER_IN_TIME = 'The wallet did not answer in time. Please try again.';
