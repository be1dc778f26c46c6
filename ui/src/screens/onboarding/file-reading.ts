// Reading a file the user picked on the onboarding screens.
import { readTextFile } from '../../host/read-file';
import { MAX_PICKED_FILE_BYTES } from './phrase-rules';

/** The first file of a file input, or null. */
export function pickedFile(input: HTMLInputElement): File | null {
  return input.files && input.files.length > 0 ? input.files[0] : null;
}

/** Reads a picked file as text; throws when it is larger than 1 MiB or
 *  cannot be read. */
export function readPickedFile(file: File): Promise<string> {
  return readTextFile(file, MAX_PICKED_FILE_BYTES);
}
