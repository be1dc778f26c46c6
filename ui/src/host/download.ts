// Saving a text the page made as a file in the user's downloads folder: the
// window host and the development server both take the browser's download.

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

/** Reads a file the user picked as text, refusing one above `maxBytes`. */
export async function readTextFile(file: Blob, maxBytes: number): Promise<string> {
  if (file.size > maxBytes) throw new FileTooLargeError(file.size, maxBytes);
  return file.text();
}

export class FileTooLargeError extends Error {
  constructor(
    readonly size: number,
    readonly maxBytes: number,
  ) {
    super(`file of ${size} bytes is over the limit of ${maxBytes}`);
    this.name = 'FileTooLargeError';
  }
}
