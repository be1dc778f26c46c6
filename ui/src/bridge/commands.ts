// The bridge's commands, their arguments and results, and the types they
// carry: generated from wire-schema.json (wire.generated.ts). `BridgeClient.call`
// is typed by `BridgeCommands`, so a screen cannot send a misspelt command or
// a wrong argument.

import type { BridgeCommands } from './wire.generated';

export type * from './wire.generated';

export type CommandName = keyof BridgeCommands;
export type ArgsOf<C extends CommandName> = BridgeCommands[C]['args'];
export type ResultOf<C extends CommandName> = BridgeCommands[C]['result'];

/** Commands whose arguments may be left out entirely. */
export type NoArgCommand = {
  [C in CommandName]: Record<string, never> extends ArgsOf<C> ? C : never;
}[CommandName];

/** The host's own commands (everything not on the engine channel). */
export type HostCommand = Exclude<CommandName, `engine.${string}` | `chat.${string}`>;
