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
