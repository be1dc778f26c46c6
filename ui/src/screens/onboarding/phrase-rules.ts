// Rules of the recovery-phrase screens: counting typed words, the backup quiz
// and the checks of a chosen file.

export const ACCEPTED_WORD_COUNTS = [12, 24] as const;

/** Files the screens read: anything larger is not a phrase or a backup. */
export const MAX_PICKED_FILE_BYTES = 1024 * 1024;

/** 0 for blank text, else the number of runs of non-blank characters. */
export function phraseWordCount(text: string): number {
  const trimmed = text.trim();
  return trimmed === '' ? 0 : trimmed.split(/\s+/u).length;
}

export function isAcceptedWordCount(count: number): boolean {
  return (ACCEPTED_WORD_COUNTS as readonly number[]).includes(count);
}

/** "{n} word(s)", with " (expected 12 or 24)" for a count that is neither
 *  0 nor accepted. */
export function wordCountLine(count: number): string {
  const words = `${count} ${count === 1 ? 'word' : 'words'}`;
  return count === 0 || isAcceptedWordCount(count) ? words : `${words} (expected 12 or 24)`;
}

/** The words of the engine's phrase text, in order. */
export function phraseWords(phrase: string): string[] {
  return phrase.split(' ').filter((word) => word !== '');
}

/** What the page sends for a typed phrase: BIP-39 words are lower case, so
 *  capitals from a pasted copy are folded; spacing is the engine's to clean. */
export function typedPhraseForEngine(text: string): string {
  return text.toLowerCase();
}

/** Two distinct positions (0-based) among `count` words, drawn uniformly and
 *  sorted ascending. `random` gives numbers in [0, 1). */
export function drawQuizPositions(count: number, random: () => number = Math.random): [number, number] {
  if (count < 2) throw new Error('a quiz needs at least two words');
  const first = Math.floor(random() * count);
  let second = Math.floor(random() * (count - 1));
  if (second >= first) second += 1;
  return first < second ? [first, second] : [second, first];
}

export const QUIZ_MISMATCH = 'Those words do not match. Check your backup.';

/** Every typed word, trimmed and in lower case, equals the word at its
 *  position. */
export function quizAnswered(words: string[], positions: readonly number[], typed: readonly string[]): boolean {
  return positions.every((position, i) => (typed[i] ?? '').trim().toLowerCase() === words[position]);
}

/** Why a backup file's words do not confirm the phrase, or null when they do. */
export function backupFileProblem(words: string[], fileWords: string[]): string | null {
  const m = fileWords.length;
  const n = words.length;
  if (m !== n) return `That file has ${m} word${m === 1 ? '' : 's'}, not ${n}.`;
  if (fileWords.join(' ') !== words.join(' ')) return 'That file does not match this phrase. Pick the one you just saved.';
  return null;
}

/** A wallet backup text: hex digits only once white space is removed, at
 *  least 16 of them. */
export function isRestoreText(text: string): boolean {
  const data = text.replace(/\s+/gu, '');
  return data.length >= 16 && /^[0-9a-fA-F]+$/.test(data);
}

/** Text holding NUL or other control characters (bar tab and line breaks)
 *  came from a binary file. */
export function looksBinary(text: string): boolean {
  // eslint-disable-next-line no-control-regex
  return /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffd]/u.test(text);
}
