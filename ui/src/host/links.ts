// Pages outside the app (explorer pages) open in the user's browser: the
// window host sends every navigation away from the app origin there, and the
// development page opens a new tab.

/** Opens `url` outside the app when it is an http(s) address; anything
 *  else is ignored. */
export function openExternal(url: string, target: Pick<Window, 'open'> = window): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  if (parsed.protocol !== 'https:' && parsed.protocol !== 'http:') return false;
  target.open(parsed.toString(), '_blank', 'noopener,noreferrer');
  return true;
}
