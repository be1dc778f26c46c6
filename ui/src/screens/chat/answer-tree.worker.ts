// The answer parsing worker: Markdown in, a safe HTML tree out (answer-tree),
// so a long or hostile answer never holds up the page. The page ends a parse
// that takes too long by ending this worker.

import { answerTree } from './answer-tree';

export interface ParseRequest {
  id: number;
  text: string;
}

export type ParseReply = { id: number; tree: ReturnType<typeof answerTree> } | { id: number; failed: true };

self.onmessage = (event: MessageEvent<ParseRequest>) => {
  const { id, text } = event.data;
  let reply: ParseReply;
  try {
    reply = { id, tree: answerTree(text) };
  } catch {
    reply = { id, failed: true };
  }
  self.postMessage(reply);
};
