// The diagnostics report as label/value lines for the settings dialog and
// for copying into a support request. Holds addresses and amounts, never a
// secret.

import type { Diagnosis } from '../../bridge/commands';
import { tvoText } from '../wallets/wallet-list';

export type DiagnosticsLine = [label: string, value: string];

/** Coins listed one by one; the rest are counted. */
export const SHOWN_COINS = 20;

function yesNo(value: boolean | null): string {
  if (value === null) return 'unknown';
  return value ? 'yes' : 'no';
}

export function diagnosticsLines(report: Diagnosis): DiagnosticsLine[] {
  const lines: DiagnosticsLine[] = [
    ['Connected', yesNo(report.connected)],
    ...(report.nodeRefusal ? [['Node refused', report.nodeRefusal] as DiagnosticsLine] : []),
    ['Synced', yesNo(report.synced)],
    ['UTXO index', yesNo(report.hasUtxoIndex)],
    ['Node DAA score', report.nodeDaa ?? '—'],
    ['Balance event received', yesNo(report.gotBalanceEvent)],
    ['Wallet events', String(report.eventCount)],
    ['Last events', report.lastEventTypes.join(', ') || '—'],
    ['Activation error', report.activateError ?? '—'],
    ['Account', report.accountId ?? '—'],
    ['Addresses', String(report.addressCount)],
    ['First address', report.firstAddress ?? '—'],
    ['Coins on the node', String(report.nodeUtxoCount)],
    ['Coins in the account', String(report.accountUtxoCount)],
    ['Node balance', tvoText(report.totalTavi)],
  ];
  for (const { address, balanceTavi } of report.perAddress) lines.push([`Balance of ${address}`, tvoText(balanceTavi)]);
  if (report.rpcError) lines.push(['Node error', report.rpcError]);
  if (report.entriesDumpError) lines.push(['Coin list error', report.entriesDumpError]);
  for (const coin of report.entriesDump.slice(0, SHOWN_COINS)) {
    const outpoint = coin.outTxId ? `${coin.outTxId}:${coin.outIndex}` : '?';
    const kind = coin.isCoinbase ? 'coinbase' : 'transfer';
    lines.push([`Coin ${outpoint}`, `${tvoText(coin.amount)} · DAA ${coin.blockDaaScore} · ${kind}`]);
  }
  const more = report.entriesDump.length - SHOWN_COINS;
  if (more > 0) lines.push(['More coins', String(more)]);
  return lines;
}

/** The lines as plain text, one per line. */
export function diagnosticsText(lines: DiagnosticsLine[]): string {
  return lines.map(([label, value]) => `${label}: ${value}`).join('\n');
}
