// An answer as formatted text: CommonMark with tables, strikethrough, task
// lists and autolinks (answer-tree). Raw HTML stays text, link targets are
// filtered by `safeLinkTarget` and open in the user's browser, and images
// show as links (an answer never makes the wallet fetch anything by itself).
//
// The page never waits on an answer: a short one is parsed on the page, a
// long one in a worker (answer-parser), which sends it slice by slice, its
// first screen first; the page draws one slice a frame (answer-slices). An
// answer nested too deeply, or that takes too long to parse, stays plain text.

import { memo, useEffect, useMemo, useState, type ReactNode } from 'react';
import type { RootContent } from 'hast';
import { toJsxRuntime, type Components } from 'hast-util-to-jsx-runtime';
import { Fragment, jsx, jsxs } from 'react/jsx-runtime';
import { ExternalLink } from '../../widgets/ExternalLink';
import { MarkdownFallback } from './MarkdownFallback';
import { parsedAtOnce } from './answer-chunks';
import { keptParse, parseAnswer, parseInPage, parsesInPage, type ParsedAnswer } from './answer-parser';
import { TEXT_PIECE, textPieces } from './answer-slices';
import { formattable } from './nesting-depth';
import { safeLinkTarget } from './safe-link';
import './markdown.css';

function LinkOrText({ href, children }: { href?: string; children?: ReactNode }) {
  const target = href ? safeLinkTarget(href) : '';
  if (!target) return <span className="md-dead-link">{children}</span>;
  return (
    <ExternalLink href={target} title={target}>
      {children}
    </ExternalLink>
  );
}

const COMPONENTS: Partial<Components> = {
  a: ({ href, children }: { href?: string; children?: ReactNode }) => <LinkOrText href={href}>{children}</LinkOrText>,
  img: ({ src, alt }: { src?: string; alt?: string }) => (
    <LinkOrText href={typeof src === 'string' ? src : undefined}>{alt || src}</LinkOrText>
  ),
  // Wide blocks scroll sideways inside their own frame; the frame takes the
  // keyboard so its hidden part can be reached.
  table: ({ children }: { children?: ReactNode }) => (
    <div className="md-table-frame" tabIndex={0} role="group" aria-label="Table">
      <table>{children}</table>
    </div>
  ),
  // Task-list boxes show a state; they are not controls.
  input: ({ checked }: { checked?: boolean }) => (
    <input type="checkbox" checked={Boolean(checked)} disabled readOnly aria-label={checked ? 'Done' : 'To do'} />
  ),
  pre: ({ children }: { children?: ReactNode }) => (
    <pre tabIndex={0} aria-label="Code">
      {children}
    </pre>
  ),
};

/** How long an answer waits for its first formatted slice before its start
 *  shows as plain text: long enough that an ordinary answer never flickers. */
const START_AS_TEXT_MS = 250;

/** One slice in a box the browser lays out and paints only near the view. */
const Slice = memo(function Slice({ nodes }: { nodes: RootContent[] }) {
  return (
    <div className="md-slice">
      {toJsxRuntime({ type: 'root', children: nodes }, { Fragment, jsx, jsxs, components: COMPONENTS, passKeys: true, ignoreInvalidStyle: true })}
    </div>
  );
});

/** Runs `step` at the next frame (so each frame lays out at most one new
 *  part), or the next task where there are no frames (a test's DOM). */
function nextFrame(step: () => void): () => void {
  if (typeof requestAnimationFrame !== 'function') {
    const timer = setTimeout(step, 0);
    return () => clearTimeout(timer);
  }
  const frame = requestAnimationFrame(step);
  return () => cancelAnimationFrame(frame);
}

/** How many of `count` parts are shown: one at once, one more each frame. */
function useShownParts(count: number): number {
  const [shown, setShown] = useState(1);
  useEffect(() => {
    if (shown >= count) return;
    return nextFrame(() => setShown((before) => before + 1));
  }, [shown, count]);
  return shown;
}

/** True once `ms` have passed while `waiting` held. */
function useWaitedLong(waiting: boolean, ms: number): boolean {
  const [long, setLong] = useState(false);
  useEffect(() => {
    if (!waiting) return;
    const timer = setTimeout(() => setLong(true), ms);
    return () => clearTimeout(timer);
  }, [waiting, ms]);
  return waiting && long;
}

/** The slices received so far, one more drawn each frame; a mark that more
 *  is coming until the last is drawn. When the first slice is slow to come
 *  (an answer parsed whole), the answer's start shows as plain text. */
function SlicedAnswer({ text, slices, complete }: { text: string; slices: RootContent[][]; complete: boolean }) {
  const shown = useShownParts(slices.length);
  const slow = useWaitedLong(slices.length === 0 && !complete, START_AS_TEXT_MS);
  return (
    <div className="md" aria-busy={!complete || shown < slices.length}>
      {slow ? <div className="md-plain">{textPieces(text.slice(0, 2 * TEXT_PIECE))[0]}</div> : null}
      {slices.slice(0, shown).map((nodes, index) => (
        <Slice key={index} nodes={nodes} />
      ))}
      {complete ? null : <p className="md-more">…</p>}
    </div>
  );
}

/** An answer shown as plain text, white space kept, a piece each frame. */
function PlainAnswer({ text }: { text: string }) {
  const pieces = useMemo(() => textPieces(text), [text]);
  const shown = useShownParts(pieces.length);
  return (
    <div className="md md-plain" aria-busy={shown < pieces.length}>
      {pieces.slice(0, shown).map((piece, index) => (
        <div key={index} className="md-slice">
          {piece}
        </div>
      ))}
    </div>
  );
}

/** How an answer is first shown, and whether the worker is still to parse
 *  it: plain text when nested too deeply, else formatted at once when kept
 *  or parsed in the page, else formatted as the worker sends it. */
function firstParse(text: string): { parsed: ParsedAnswer; inWorker: boolean } {
  if (!formattable(text)) return { parsed: null, inWorker: false };
  const known = keptParse(text);
  if (known !== undefined) return { parsed: known, inWorker: false };
  if (parsedAtOnce(text) || parsesInPage()) return { parsed: parseInPage(text), inWorker: false };
  return { parsed: { slices: [], complete: false }, inWorker: true };
}

function useParsedAnswer(text: string): ParsedAnswer {
  const [first] = useState(() => firstParse(text));
  const [parsed, setParsed] = useState(first.parsed);
  useEffect(() => (first.inWorker ? parseAnswer(text, setParsed) : undefined), [text, first]);
  return parsed;
}

function AnswerBody({ text }: { text: string }) {
  const parsed = useParsedAnswer(text);
  if (parsed === null) return <PlainAnswer text={text} />;
  return (
    <MarkdownFallback text={text}>
      <SlicedAnswer text={text} slices={parsed.slices} complete={parsed.complete} />
    </MarkdownFallback>
  );
}

export const AnswerMarkdown = memo(function AnswerMarkdown({ text }: { text: string }) {
  return <AnswerBody key={text} text={text} />;
});
