// Child processes for window journeys: free ports, a devnet on them, and the
// programs' output kept for the failure message.

import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

/** Folder of the built programs: TAVRO_BIN_DIR, else ../build/bin from ui/. */
export function binDir(): string {
  const ui = join(dirname(fileURLToPath(import.meta.url)), '..');
  return resolve(ui, process.env.TAVRO_BIN_DIR ?? join('..', 'build', 'bin'));
}

export function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() => (typeof address === 'object' && address ? done(address.port) : fail(new Error('no port'))));
    });
  });
}

/** A started program whose output is kept for diagnostics. */
export class Program {
  output = '';
  readonly exited: Promise<number | null>;

  constructor(readonly child: ChildProcess) {
    const keep = (chunk: Buffer) => {
      this.output = (this.output + chunk.toString()).slice(-20_000);
    };
    child.stdout?.on('data', keep);
    child.stderr?.on('data', keep);
    this.exited = new Promise((done) => child.once('exit', (code) => done(code)));
  }

  /** Resolves with the first match of `pattern` in the output. */
  waitForOutput(pattern: RegExp, what: string, timeoutMs = 30_000): Promise<RegExpMatchArray> {
    return new Promise((done, fail) => {
      const check = () => {
        const match = this.output.match(pattern);
        if (!match) return false;
        clearTimeout(timer);
        this.child.stdout?.off('data', check);
        this.child.stderr?.off('data', check);
        done(match);
        return true;
      };
      const timer = setTimeout(() => fail(new Error(`${what} did not appear:\n${this.output}`)), timeoutMs);
      this.child.stdout?.on('data', check);
      this.child.stderr?.on('data', check);
      void this.exited.then((code) => {
        clearTimeout(timer);
        if (!check()) fail(new Error(`exited with ${code} before ${what}:\n${this.output}`));
      });
      check();
    });
  }

  /** SIGTERM to the program (and, when started detached, its whole group). */
  async stop(group = false): Promise<void> {
    if (this.child.exitCode !== null || this.child.signalCode !== null || this.child.pid === undefined) return;
    try {
      process.kill(group ? -this.child.pid : this.child.pid, 'SIGTERM');
    } catch {
      return; // already gone
    }
    await this.exited;
  }
}

export interface Devnet {
  rpcUrl: string;
  webUrl: string;
  /** The token the devnet's controls and faucet form require (from its ready line). */
  token: string;
  /** POST /devnet/<path> with a JSON body; the JSON answer. */
  control(path: 'fund' | 'mine' | 'fault' | 'next-answer', body: Record<string, unknown>): Promise<unknown>;
  stop(): Promise<void>;
}

/** tavro-devnet on free ports (in memory), blocks every 200 ms by default. */
export async function startDevnet(extraArgs: string[] = ['--block-ms', '200']): Promise<Devnet> {
  const program = new Program(
    spawn(join(binDir(), 'tavro-devnet'), ['--rpc-port', '0', '--http-port', '0', ...extraArgs], {
      stdio: ['ignore', 'pipe', 'pipe'],
    }),
  );
  const [, rpcUrl, webUrl, token] = await program.waitForOutput(
    /devnet ready rpc=(\S+) http=(\S+) token=(\S+)/,
    'the devnet ready line',
  );
  return {
    rpcUrl,
    webUrl,
    token,
    async control(path, body) {
      const answer = await fetch(`${webUrl}/devnet/${path}`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', 'x-devnet-token': token },
        body: JSON.stringify(body),
      });
      const result: unknown = await answer.json();
      if (!answer.ok) throw new Error(`/devnet/${path} answered ${answer.status}: ${JSON.stringify(result)}`);
      return result;
    },
    stop: () => program.stop(),
  };
}
