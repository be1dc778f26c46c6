// The desktop around a journey's window: the host program's own process
// (found by the window's throwaway folders), its environment (display, bus),
// and the X clipboard read and written with xclip as another program would.

import { execFile, spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export interface HostProcess {
  pid: number;
  /** The environment the host runs with (DISPLAY, the session bus, XDG folders). */
  env: Record<string, string>;
}

function environmentOf(pid: number): Record<string, string> | null {
  try {
    const pairs = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean);
    return Object.fromEntries(pairs.map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]));
  } catch {
    return null; // gone, or not ours
  }
}

function commandOf(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

/** The tavro-wallet processes running with the XDG folders under `home`. */
export function hostProcesses(home: string): HostProcess[] {
  const found: HostProcess[] = [];
  for (const entry of readdirSync('/proc')) {
    const pid = Number(entry);
    if (!Number.isInteger(pid) || commandOf(pid) !== 'tavro-wallet') continue;
    const env = environmentOf(pid);
    if (env?.XDG_RUNTIME_DIR === join(home, 'run')) found.push({ pid, env });
  }
  return found;
}

/** The X clipboard's text ('' when nobody offers one). */
export async function clipboardText(host: HostProcess): Promise<string> {
  try {
    const { stdout } = await run('xclip', ['-selection', 'clipboard', '-o'], { env: host.env, timeout: 5_000 });
    return stdout;
  } catch {
    return '';
  }
}

/** Puts `text` on the X clipboard from another program (xclip keeps serving
 *  it until something else is copied or the display ends). */
export async function copyFromAnotherProgram(host: HostProcess, text: string): Promise<void> {
  const xclip = spawn('xclip', ['-selection', 'clipboard', '-i'], { env: host.env, stdio: ['pipe', 'ignore', 'ignore'] });
  xclip.stdin.end(text);
  await new Promise((done) => xclip.once('exit', done));
}
