// Starts tavro-wallet-dev on a free port with a fresh data folder and a
// random token, and hands out the page URL it prints.

import { spawn, type ChildProcess } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export interface DevServer {
  url: string;
  stop(): Promise<void>;
}

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() => (typeof address === 'object' && address ? done(address.port) : fail(new Error('no port'))));
    });
  });
}

export async function startDevServer(extraArgs: string[] = []): Promise<DevServer> {
  const binDir = resolve(process.env.TAVRO_BIN_DIR ?? '../build/bin');
  const dataDir = mkdtempSync(join(tmpdir(), 'tavro-e2e-'));
  const port = await freePort();
  const token = randomBytes(16).toString('hex');
  const child: ChildProcess = spawn(
    join(binDir, 'tavro-wallet-dev'),
    ['--data-dir', dataDir, '--port', String(port), '--token', token, ...extraArgs],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let output = '';
  const url = await new Promise<string>((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`dev server printed no URL:\n${output}`)), 20_000);
    const read = (chunk: Buffer) => {
      output += chunk.toString();
      const match = output.match(/http:\/\/\S+/);
      if (match) {
        clearTimeout(timer);
        done(match[0]);
      }
    };
    child.stdout!.on('data', read);
    child.stderr!.on('data', read);
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`dev server exited with ${code}:\n${output}`));
    });
  });
  return {
    url,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((done) => child.once('exit', done));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
