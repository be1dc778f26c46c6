// Which link targets of an answer survive: only absolute addresses with a
// scheme of the web, chat or mail. A miner writes the answer, so anything
// else (script, data, file and app-relative targets) loses its target.

const ALLOWED_SCHEME = /^(?:https?|ircs?|mailto|xmpp)$/i;

/** `url` when its scheme is http, https, irc, ircs, mailto or xmpp;
 *  otherwise the empty text (no target). */
export function safeLinkTarget(url: string): string {
  const colon = url.indexOf(':');
  if (colon <= 0) return '';
  const scheme = url.slice(0, colon);
  // A "/", "?" or "#" before the colon makes it a relative path.
  if (!ALLOWED_SCHEME.test(scheme)) return '';
  return url;
}
