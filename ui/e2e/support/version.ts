// The program's version as the footer shows it, from the repository's
// VERSION file.
import { readFileSync } from 'node:fs';

export const APP_VERSION = readFileSync(new URL('../../../VERSION', import.meta.url), 'utf8').trim();
