// Makes a locked wallet file in a data folder through the development
// server's engine channel, as a user would by creating one, for benchmarks
// that start from "a wallet exists".
//   node lib/make-wallet.mjs BIN_DIR DATA_DIR
// Needs a global WebSocket (Node 22, or Node 20 with --experimental-websocket).
// The password and the recovery phrase are random and never printed.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { join } from 'node:path';
import { connectBridge } from './bridge-socket.mjs';

const [binDir, dataDir] = process.argv.slice(2);
if (!binDir || !dataDir) {
  console.error('usage: make-wallet.mjs BIN_DIR DATA_DIR');
  process.exit(2);
}

const token = randomBytes(16).toString('hex');
const server = spawn(join(binDir, 'tavro-wallet-dev'), ['--port', '0', '--data-dir', dataDir], {
  stdio: ['ignore', 'pipe', 'inherit'],
  env: { ...process.env, TAVRO_DEV_TOKEN: token },
});
const port = await new Promise((done, fail) => {
  let output = '';
  server.stdout.on('data', (chunk) => {
    output += chunk;
    const match = output.match(/listening on http:\/\/127\.0\.0\.1:(\d+)\//);
    if (match) done(match[1]);
  });
  server.once('exit', (code) => fail(new Error(`tavro-wallet-dev exited with ${code}`)));
});

try {
  const bridge = await connectBridge(port, token);
  const call = bridge.call;
  await call('engine.init');
  const phrase = await call('engine.create');
  await call('engine.finishCreate', { password: randomBytes(16).toString('hex'), phrase, alias: 'Benchmark' });
  await call('engine.lock');
  if ((await call('engine.exists')) !== true) throw new Error('no wallet file after finishCreate');
  bridge.close();
} finally {
  server.kill('SIGTERM');
}
