// Child processes of the journeys: started on free loopback ports, ready once
// they print their ready line, stopped with SIGTERM.

import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';
import { resolve } from 'node:path';

/** Where the native programs are: TAVRO_BIN_DIR, else the build folder. */
export function binDir(): string {
  return resolve(process.env.TAVRO_BIN_DIR ?? '../build/bin');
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

export interface RunningProcess {
  child: ChildProcess;
  /** The ready line's match. */
  ready: RegExpMatchArray;
  /** Everything the process printed so far. */
  output(): string;
  stop(): Promise<void>;
}

/** Starts `program` (with `env` added to this environment) and waits until its output matches `readyLine`. */
export async function startProcess(
  program: string,
  args: string[],
  readyLine: RegExp,
  timeoutMs = 30_000,
  env: Record<string, string> = {},
): Promise<RunningProcess> {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
  let output = '';
  const ready = await new Promise<RegExpMatchArray>((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`${program} was not ready after ${timeoutMs} ms:\n${output}`)), timeoutMs);
    const read = (chunk: Buffer) => {
      output += chunk.toString();
      const match = output.match(readyLine);
      if (match) {
        clearTimeout(timer);
        done(match);
      }
    };
    child.stdout!.on('data', read);
    child.stderr!.on('data', read);
    child.once('error', (error) => {
      clearTimeout(timer);
      fail(error);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`${program} exited with ${code}:\n${output}`));
    });
  });
  // Keep reading, so a chatty process never blocks on a full pipe.
  return {
    child,
    ready,
    output: () => output,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      const killer = setTimeout(() => child.kill('SIGKILL'), 10_000);
      await exited;
      clearTimeout(killer);
    },
  };
}
