// Links that leave the app: which targets may open in the user's browser
// (one list, outside-link-schemes.json, that the window's host checks too)
// and the question asked before one opens.

import schemeList from './outside-link-schemes.json';

/** Schemes a link may open outside the app with; the rest show as text. */
export const OUTSIDE_LINK_SCHEMES: readonly string[] = schemeList.schemes;

/** `url` when it is an absolute address of an allowed scheme; otherwise the
 *  empty text (no target). */
export function outsideLinkTarget(url: string): string {
  const colon = url.indexOf(':');
  if (colon <= 0) return '';
  // A "/", "?" or "#" before the colon makes it a relative path.
  if (!OUTSIDE_LINK_SCHEMES.includes(url.slice(0, colon).toLowerCase())) return '';
  try {
    new URL(url);
    return url;
  } catch {
    return '';
  }
}

/** The question asked before `url` opens: "Open https://example.org/… in
 *  your browser?". The host is the parsed one, in ASCII (an international
 *  name that imitates another shows as its "xn--" form) and without the
 *  user name a link may put in front of it. */
export function openLinkQuestion(url: string): string {
  const parsed = new URL(url);
  const rest = parsed.pathname === '/' && parsed.search === '' && parsed.hash === '' ? '/' : '/…';
  return `Open ${parsed.protocol}//${parsed.host}${rest} in your browser?`;
}

/** The whole address as the browser will be given it (ASCII host). */
export function fullLinkText(url: string): string {
  return new URL(url).href;
}
