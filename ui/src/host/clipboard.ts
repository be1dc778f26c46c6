// Writing to the system clipboard, in the window and in the browser alike.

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

/** Copies a secret (a recovery phrase) and overwrites the clipboard with
 *  empty text `SECRET_CLIPBOARD_MS` later. The clearing runs even when the
 *  screen that copied has closed; its failure is ignored. */
export async function copySecretText(
  text: string,
  clipboard: Clipboard | undefined = navigator.clipboard,
): Promise<boolean> {
  const copied = await copyText(text, clipboard);
  if (copied) {
    setTimeout(() => {
      void copyText('', clipboard);
    }, SECRET_CLIPBOARD_MS);
  }
  return copied;
}
