// Explorer pages of the maker's web service for the active network.

/** The page of transaction `txid` under `origin`. */
export function explorerTxUrl(origin: string, txid: string): string {
  return `${origin.replace(/\/+$/, '')}/tx/${encodeURIComponent(txid)}`;
}
