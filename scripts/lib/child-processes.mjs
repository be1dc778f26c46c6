// Small helpers the long-running scripts share: a pause, a poll with a
// deadline, and a child process started and read until it says it is ready.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The first truthy answer of `check`, asked every `everyMs`; throws once
// `limitMs` has passed.
export async function waitFor(what, check, limitMs = 30_000, everyMs = 200) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const answer = await check();
    if (answer) return answer;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

// A child process (with `env` added to this environment) and the first line
// of its output that matches `pattern`.
export async function startProcess(file, args, pattern, env = {}) {
  const child = spawn(file, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
  child.stderr.resume();
  const lines = createInterface({ input: child.stdout });
  const match = await new Promise((done, fail) => {
    lines.on('line', (line) => {
      const found = line.match(pattern);
      if (found) done(found);
    });
    child.once('exit', (code) => fail(new Error(`${file} exited with ${code}`)));
  });
  return { child, match };
}

// A devnet of its own on free ports (`args` added to them), with its control
// endpoint: `web(method, path, body)` answers the parsed JSON or throws.
export async function startDevnet(binDir, args) {
  const { child, match } = await startProcess(
    join(binDir, 'tavro-devnet'),
    ['--rpc-port', '0', '--http-port', '0', ...args],
    /devnet ready rpc=(ws:\/\/127\.0\.0\.1:\d+) http=(http:\/\/127\.0\.0\.1:\d+) token=(\S+)/,
  );
  const [, rpcUrl, webOrigin, controlToken] = match;
  async function web(method, path, body) {
    const response = await fetch(webOrigin + path, {
      method,
      headers: body ? { 'content-type': 'application/json', 'x-devnet-token': controlToken } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${await response.text()}`);
    return response.json();
  }
  return { child, rpcUrl, webOrigin, web };
}
