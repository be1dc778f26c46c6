// Reading a file the user picked, with a size limit: a picked file is
// outside input and may be anything.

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
