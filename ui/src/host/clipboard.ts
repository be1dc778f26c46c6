// Writing to the system clipboard, in the window and in the browser alike.
// A secret (a recovery phrase) is copied by the host in the window: the page
// may write the clipboard only while handling a click, so it could never
// take the phrase off again by itself.

import type { BridgeClient } from '../bridge/client';
import { inDesktopWindow } from './desktop-window';

/** How long a copied recovery phrase stays on the clipboard. */
export const SECRET_CLIPBOARD_MS = 60_000;

/** Writes `text` to the clipboard; false when the page may not (a failure
 *  of the clipboard is never an error of the screen). */
export async function copyText(text: string, clipboard: Clipboard | undefined = navigator.clipboard): Promise<boolean> {
  try {
    if (!clipboard) return false;
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

/** Copies a secret; false when it is not on the clipboard. In the window the
 *  host writes it (`copy_secret`) and takes it off after 60 s, on lock and
 *  on exit; in the browser `browserSecretClipboard` does the same from the
 *  page. Either way it is cleared only while the clipboard still holds it. */
export async function copySecretText(
  text: string,
  bridge: BridgeClient,
  inWindow = inDesktopWindow(),
): Promise<boolean> {
  if (!inWindow) return browserSecretClipboard.copy(text);
  try {
    return await bridge.call('copy_secret', { text });
  } catch {
    return false;
  }
}

/** Takes a secret this page copied off the clipboard if it is still there
 *  (on lock). Nothing to do in the window, whose host watches the lock. */
export function clearCopiedSecret(): Promise<void> {
  return browserSecretClipboard.clear();
}

/** The browser's form of the host's secret clipboard: one copied secret at a
 *  time, cleared `lifetimeMs` after its copy or on `clear()` when the
 *  clipboard still reads as that secret (a later copy is never wiped). */
export function secretClipboard(clipboard: () => Clipboard | undefined, lifetimeMs = SECRET_CLIPBOARD_MS) {
  let held: { text: string; timer: ReturnType<typeof setTimeout> } | undefined;

  const clear = async () => {
    if (!held) return;
    const { text, timer } = held;
    held = undefined;
    clearTimeout(timer);
    try {
      const board = clipboard();
      if (board && (await board.readText()) === text) await board.writeText('');
    } catch {
      // A page that may not read the clipboard cannot tell whose text is there.
    }
  };

  const copy = async (text: string) => {
    if (text === '' || !(await copyText(text, clipboard()))) return false;
    if (held) clearTimeout(held.timer);
    const mine = { text, timer: setTimeout(() => held === mine && void clear(), lifetimeMs) };
    held = mine;
    return true;
  };

  return { copy, clear };
}

const browserSecretClipboard = secretClipboard(() => navigator.clipboard);
