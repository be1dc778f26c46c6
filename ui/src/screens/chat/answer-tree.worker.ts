// The answer parsing worker: Markdown in, a safe HTML tree out (answer-tree),
// posted to the page a slice a message (answer-slices), so a long or hostile
// answer never holds up the page, not even to copy its tree across. A long
// answer is parsed a part at a time (answer-chunks), its first screen first,
// and each part's slices are posted as soon as it is parsed. A new request
// ends the one before; the page ends a parse that makes no progress in time
// by ending this worker.

import type { RootContent } from 'hast';
import { answerChunks } from './answer-chunks';
import { answerSlices } from './answer-slices';
import { answerTree } from './answer-tree';

export type ParseRequest = { id: number; text: string } | { id: number; cancel: true };

export type ParseReply =
  | { id: number; slice: RootContent[] }
  | { id: number; done: true }
  | { id: number; failed: true };

let current = 0;

function post(reply: ParseReply): void {
  self.postMessage(reply);
}

/** Parses `chunks` from `index` on, one part a task, while `id` is the
 *  request in hand. */
function parseFrom(id: number, chunks: string[], index: number): void {
  if (current !== id) return;
  if (index === chunks.length) {
    current = 0;
    post({ id, done: true });
    return;
  }
  let slices: RootContent[][];
  try {
    slices = answerSlices(answerTree(chunks[index]));
  } catch {
    current = 0;
    post({ id, failed: true });
    return;
  }
  for (const slice of slices) post({ id, slice });
  // A task between parts lets a cancel or a newer request in.
  setTimeout(() => parseFrom(id, chunks, index + 1), 0);
}

self.onmessage = (event: MessageEvent<ParseRequest>) => {
  const request = event.data;
  if ('cancel' in request) {
    if (current === request.id) current = 0;
    return;
  }
  current = request.id;
  parseFrom(request.id, answerChunks(request.text), 0);
};
