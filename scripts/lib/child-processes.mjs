// Small helpers the long-running scripts share: a pause, a poll with a
// deadline, and a child process started and read until it says it is ready.
import { spawn } from 'node:child_process';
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
