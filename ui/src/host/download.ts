// Saving a text the page made as a file in the user's downloads folder: the
// browser's download, or for a secret in the window the host's own
// owner-only file.

import type { BridgeClient } from '../bridge/client';
import { inDesktopWindow } from './desktop-window';

/** How long the temporary object link lives after the download started. */
const RELEASE_LINK_MS = 1_000;

/** Starts the download of `text` as the file `fileName`, of `mediaType`;
 *  throws when the page cannot build or start it. */
export function downloadTextFile(
  fileName: string,
  text: string,
  page: Document = document,
  mediaType = 'text/plain;charset=utf-8',
): void {
  const url = URL.createObjectURL(new Blob([text], { type: mediaType }));
  try {
    const link = page.createElement('a');
    link.href = url;
    link.download = fileName;
    link.rel = 'noopener';
    link.style.display = 'none';
    page.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    setTimeout(() => URL.revokeObjectURL(url), RELEASE_LINK_MS);
  }
}

/** Saves a secret (the recovery phrase's file, the encrypted wallet backup)
 *  readable by the user alone: in the window the host writes it with mode
 *  0600; in the browser it is the browser's download. Answers the name it
 *  was saved under (the host picks "name (1).ext" when the name is taken);
 *  throws when it could not be saved. */
export async function downloadSecretTextFile(
  fileName: string,
  text: string,
  bridge: BridgeClient,
  { inWindow = inDesktopWindow(), mediaType }: { inWindow?: boolean; mediaType?: string } = {},
): Promise<string> {
  if (inWindow) return bridge.call('download_secret_file', { fileName, text });
  downloadTextFile(fileName, text, document, mediaType);
  return fileName;
}
