// The texts the chat screen draws from the chat session's snapshot: labels,
// the lines under answers and pending messages, and the warning lines above
// the message box. Pure, so every rule is tested without a DOM.

import type { ChatMessage, ChatState, ChatTier, WebMode } from '../../bridge';
import { formatTavi, groupThousands } from '../../format/amount';
import { taviOf } from '../../format/tavi-text';

export const SEALED_LINE =
  'Sealed end to end: only the miners of the model you pick can read your message, only you can read the answer.';
export const CONTINUE_TOOLTIP =
  'The answer looks cut at its token cap. This sends a follow-up with the conversation as context.';
export const ENTER_HINT = 'Enter to send · Shift+Enter for a new line · each message is an on-chain transaction';

/** "s" for more than one. */
function plural(count: number): string {
  return count > 1 ? 's' : '';
}

/** An amount of tavi as TVO text, up to 8 decimals, no trailing zeros. */
export function tvoText(taviText: string): string {
  return formatTavi(taviOf(taviText));
}

/** Miners of a tier in the picker: unknown, none, or counted. */
export function minerCountLabel(miners: number | null): string {
  if (miners === null) return '…';
  if (miners <= 0) return 'no miner';
  return `${miners} miner${plural(miners)}`;
}

/** The picker's options: one per tier, "{model} · {miners}". */
export function tierOptions(tiers: readonly ChatTier[]): { value: string; label: string }[] {
  return tiers.map((tier) => ({
    value: String(tier.tier),
    label: `${tier.modelName} · ${minerCountLabel(tier.miners)}`,
  }));
}

/** The tier the chat has selected, if the session lists it. */
export function selectedTier(chat: ChatState): ChatTier | undefined {
  return chat.tiers.find((tier) => tier.tier === chat.tier);
}

/** Whole seconds of `ms` (never negative): "42 s" or "3 min 07 s". */
export function durationText(ms: number): string {
  const seconds = Math.max(0, Math.round(ms / 1000));
  if (seconds < 60) return `${seconds} s`;
  return `${Math.floor(seconds / 60)} min ${String(seconds % 60).padStart(2, '0')} s`;
}

/** "request {first 10 characters}…", the text of a request's explorer link. */
export function requestLinkText(id: string): string {
  return `request ${id.slice(0, 10)}…`;
}

/** The page of a request on the network's explorer. */
export function requestUrl(explorerBase: string, id: string): string {
  return `${explorerBase.replace(/\/+$/, '')}/tx/${encodeURIComponent(id)}`;
}

/** The line under an answer, up to its request link:
 *  "{model} · {cost} TVO · answered in {d} · {n} earlier exchange{s} as
 *  context · ". */
export function answerMeta(message: ChatMessage): string {
  let line = `${message.modelName} · ${tvoText(message.costTavi)} TVO`;
  if (message.answeredAt !== null) line += ` · answered in ${durationText(message.answeredAt - message.sentAt)}`;
  if (message.contextUsed !== 0) {
    line += ` · ${message.contextUsed} earlier exchange${plural(message.contextUsed)} as context`;
  }
  return `${line} · `;
}

/** The line of a message still waiting for its answer; the clock shows
 *  only once a poll happened after the message was sent. */
export function pendingLine(message: ChatMessage, tick: number | null): string {
  let line = `Sealed to ${message.recipients} miner${plural(message.recipients)} of ${message.modelName}`;
  const sources = message.sources?.length ?? 0;
  if (sources > 0) line += ` · ${sources} web source${plural(sources)} attached`;
  if (tick !== null && tick > message.sentAt) {
    line += ` · waiting for the answer… ${durationText(tick - message.sentAt)}`;
  }
  return line;
}

/** What a failed message says. */
export function failedText(message: ChatMessage): string {
  return message.error || 'No answer.';
}

/** The foot of the sidebar and the warnings both call a balance too low when
 *  it is not above the cost of one message. */
export function balanceTooLow(matureTavi: string, tier: ChatTier | undefined): boolean {
  return tier !== undefined && taviOf(matureTavi) <= taviOf(tier.costTavi);
}

export interface ChatWarning {
  key: 'key' | 'history' | 'activation' | 'miners' | 'balance' | 'error';
  text: string;
  /** The session's error line is announced as an alert; the others are
   *  standing conditions. */
  alert: boolean;
}

/** The lines above the message box, in their order. `errorLine` is the
 *  session's (or the page's own failure to reach it). */
export function warningLines(
  chat: ChatState,
  engine: { nodeDaa: string | null; matureTavi: string },
  errorLine: string | null,
): ChatWarning[] {
  const lines: ChatWarning[] = [];
  const tier = selectedTier(chat);
  if (chat.keyError) lines.push({ key: 'key', text: chat.keyError, alert: false });
  if (chat.historyNotice) lines.push({ key: 'history', text: chat.historyNotice, alert: false });
  if (!chat.privateActive && engine.nodeDaa !== null && /^[0-9]+$/.test(engine.nodeDaa)) {
    lines.push({
      key: 'activation',
      text: `Private inference activates at DAA ${groupThousands(chat.activationDaa)} (now ${groupThousands(engine.nodeDaa)}).`,
      alert: false,
    });
  }
  if (tier && tier.miners === 0) {
    lines.push({
      key: 'miners',
      text: `No miner is serving ${tier.modelName} right now. Pick another model or try again in a moment.`,
      alert: false,
    });
  }
  if (balanceTooLow(engine.matureTavi, tier)) {
    lines.push({ key: 'balance', text: `Balance too low: a message costs ${tvoText(tier!.costTavi)} TVO.`, alert: false });
  }
  if (errorLine) lines.push({ key: 'error', text: errorLine, alert: true });
  return lines;
}

/** The tooltip of a web-search mode. */
export function webModeTooltip(mode: WebMode, relayHost: string): string {
  if (mode === 'on') return 'Searches the web for every message.';
  if (mode === 'off') return 'Never searches the web.';
  return (
    "Searches the web when the question looks like it needs it (news, prices, dates, 'search: …'). " +
    `The search query (not your message) goes in clear to the ${relayHost} relay.`
  );
}

/** The first sentence of an answer, for the screen reader's announcement:
 *  Markdown marks dropped, cut at the first sentence end or at 200
 *  characters. */
export function firstSentence(answer: string): string {
  const plain = answer
    .slice(0, 2000)
    .replace(/```[\s\S]*?(```|$)/g, ' ')
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/[#>*_`|~]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  // Full-width stops end a sentence even without a space after them.
  const end = /[.!?…](?=\s|$)|[。！？]/u.exec(plain);
  const sentence = end ? plain.slice(0, end.index + 1) : plain;
  return sentence.length > 200 ? `${sentence.slice(0, 199).trimEnd()}…` : sentence;
}
