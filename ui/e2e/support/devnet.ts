// A devnet of the journey's own on free ports: its node, its web services and
// its test controls (/devnet/fund, /devnet/mine, /devnet/reorg,
// /devnet/fault, /devnet/next-answer).

import { join } from 'node:path';
import { binDir, freePort, startProcess, type RunningProcess } from './processes';

export interface FundRequest {
  /** Tavi per coin, decimal text. */
  amountTavi: string;
  count?: number;
  /** Mining rewards (mature only after 1,000 DAA) instead of ordinary coins. */
  coinbase?: boolean;
}

export interface Devnet {
  rpcUrl: string;
  webOrigin: string;
  /** The token the devnet's controls and faucet form require (from its ready line). */
  token: string;
  fund(address: string, request: FundRequest): Promise<{ daaScore: number; transactionIds: string[] }>;
  mine(blocks?: number): Promise<void>;
  /** A heavier side branch from `depth` blocks below the sink; with
   *  `withConflict`, it carries a spend of that transaction's coins. */
  reorg(depth: number, withConflict?: string): Promise<void>;
  fault(
    mode: 'drop' | 'delay' | 'stall' | 'reject' | 'malformed' | 'http503' | 'clear',
    options?: Record<string, unknown>,
  ): Promise<void>;
  /** The next answer a miner publishes is `text` repeated `repeat` times. */
  nextAnswer(text: string, repeat?: number): Promise<void>;
  stop(): Promise<void>;
}

export interface DevnetOptions {
  /** One block every this many ms; 0 mines only when asked. */
  blockMs?: number;
  daaPerBlock?: number;
  miners?: number;
  /** A `tavrodev:` address paid by every block's coinbase (a mining wallet). */
  mineTo?: string;
}

export async function startDevnet({ blockMs = 500, daaPerBlock = 1, miners = 2, mineTo }: DevnetOptions = {}): Promise<Devnet> {
  const rpcPort = await freePort();
  const httpPort = await freePort();
  const process: RunningProcess = await startProcess(
    join(binDir(), 'tavro-devnet'),
    [
      '--rpc-port', String(rpcPort),
      '--http-port', String(httpPort),
      '--block-ms', String(blockMs),
      '--daa-per-block', String(daaPerBlock),
      '--miners', String(miners),
      ...(mineTo ? ['--mine-to', mineTo] : []),
    ],
    /devnet ready rpc=(\S+) http=(\S+) token=(\S+)/,
  );
  const [, rpcUrl, webOrigin, token] = process.ready;

  async function control(path: string, body: unknown): Promise<Record<string, unknown>> {
    const answer = await fetch(`${webOrigin}/devnet/${path}`, {
      method: 'POST',
      headers: { 'content-type': 'application/json', 'x-devnet-token': token },
      body: JSON.stringify(body),
    });
    const text = await answer.text();
    if (!answer.ok) throw new Error(`/devnet/${path} answered ${answer.status}: ${text}`);
    return text ? (JSON.parse(text) as Record<string, unknown>) : {};
  }

  return {
    rpcUrl,
    webOrigin,
    token,
    async fund(address, { amountTavi, count = 1, coinbase = false }) {
      const answer = await control('fund', { address, amountTavi, count, coinbase });
      return { daaScore: Number(answer.daaScore), transactionIds: (answer.transactionIds as string[]) ?? [] };
    },
    async mine(blocks = 1) {
      await control('mine', { blocks });
    },
    async reorg(depth, withConflict) {
      await control('reorg', withConflict ? { depth, withConflict } : { depth });
    },
    async fault(mode, options = {}) {
      await control('fault', { mode, ...options });
    },
    async nextAnswer(text, repeat = 1) {
      await control('next-answer', { text, repeat });
    },
    stop: () => process.stop(),
  };
}
