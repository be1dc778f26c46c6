// Kills the development server (SIGKILL) at random moments during
// consolidations and during chat sends and answer saves, restarts it on the
// same data folder after each kill, and checks what a user would: the wallet
// opens, the activity lists every transaction of the wallet that is on chain,
// the coins balance to the tavi, and the chat history holds every paid
// message, answered once its answer is on chain.
//   node --experimental-websocket lib/kill-loop.mjs BIN_DIR [KILLS_PER_PHASE] [SEED]
// Prints one line per kill and a summary; exits 1 when any check failed.
// The password and the recovery phrase are random and never printed.
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connectBridge } from './bridge-socket.mjs';
import { sleep, startDevnet, startProcess, waitFor } from './child-processes.mjs';
import { walletChain } from './wallet-chain.mjs';

const [binDir, killsText = '20', seedText = String(Date.now() % 1_000_000)] = process.argv.slice(2);
if (!binDir) {
  console.error('usage: kill-loop.mjs BIN_DIR [KILLS_PER_PHASE] [SEED]');
  process.exit(2);
}
const kills = Number(killsText);
let seed = Number(seedText);
// A small repeatable generator: the same seed kills at the same moments.
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const TVO = 100_000_000n;

const dataDir = mkdtempSync(join(tmpdir(), 'tavro-kill-loop-'));
const walletDir = join(dataDir, 'wallet');
const devnet = await startDevnet(binDir, [
  '--block-ms', '200', '--daa-per-block', '20', '--seed', String(seed),
]);
const { rpcUrl, webOrigin, web } = devnet;

let funded = 0n;
async function fund(address, count, amountTavi) {
  await web('POST', '/devnet/fund', { address, count, amountTavi: Number(amountTavi) });
  funded += BigInt(count) * amountTavi;
}

// One run of the development server on the wallet's data folder.
async function startServer() {
  const token = randomBytes(16).toString('hex');
  const { child, match } = await startProcess(
    join(binDir, 'tavro-wallet-dev'),
    ['--port', '0', '--data-dir', walletDir, '--devnet-web', webOrigin,
     '--default-node', rpcUrl, '--default-network', 'devnet'],
    /listening on http:\/\/127\.0\.0\.1:(\d+)\//,
    { TAVRO_DEV_TOKEN: token },
  );
  const { call } = await connectBridge(match[1], token);
  const kill = async () => {
    const exited = new Promise((done) => child.once('exit', done));
    child.kill('SIGKILL');
    await exited;
  };
  return { call, kill };
}

const password = randomBytes(16).toString('hex');
const sameSet = (a, b) => a.length === b.length && a.every((x) => b.includes(x));

// Opens the wallet on a fresh server and waits until it is connected and
// synced: the first check after every kill.
async function restartAndOpen() {
  const server = await startServer();
  await server.call('engine.init');
  await server.call('engine.setNode', { settings: { url: rpcUrl, networkId: 'devnet' } });
  await server.call('engine.open', { password });
  let last;
  await waitFor('a connected, synced wallet', async () => {
    last = await server.call('engine.getState');
    return last.conn === 'connected' && last.synced;
  }).catch((error) => {
    throw new Error(`${error.message} (conn ${last?.conn}, synced ${last?.synced}, open ${last?.isOpen})`);
  });
  return server;
}

const { walletTransactionsOnChain } = walletChain(web);

// Each conversation's messages (the state carries the selected one's only),
// as id → status.
async function chatMessages(server) {
  const chat = (await server.call('engine.getState')).chat;
  const statuses = new Map();
  for (const conversation of chat?.conversations ?? []) {
    await server.call('chat.select', { conversationId: conversation.id });
    const selected = (await server.call('engine.getState')).chat?.selected;
    for (const message of selected?.messages ?? []) statuses.set(message.id, message.status);
  }
  return statuses;
}

const failures = [];
const figures = { consolidate: { kills: 0, opened: 0, onChain: 0 }, chat: { kills: 0, opened: 0, onChain: 0 } };

async function checkAfterRestart(phase, server, address) {
  figures[phase].opened += 1;
  const listed = (await server.call('engine.history', { limit: 200 })).map((entry) => entry.id);
  const { held, transactions } = await walletTransactionsOnChain(server, address, listed);
  const cost = [...transactions.values()].reduce((sum, tx) => sum + tx.cost, 0n);
  const problems = [];
  if (held !== funded - cost) problems.push(`coins ${held} ≠ funded ${funded} − spent ${cost}`);
  // The engine's own figures settle on the chain's within a few seconds.
  try {
    await waitFor('the balance to match the chain', async () => {
      const [state, stats] = [await server.call('engine.getState'), await server.call('engine.utxoStats')];
      const shown = BigInt(state.balance.mature) + BigInt(state.balance.pending);
      return shown === held && BigInt(stats.totalTavi) === held;
    });
  } catch {
    const state = await server.call('engine.getState');
    problems.push(`balance ${state.balance.mature}+${state.balance.pending} ≠ coins ${held}`);
  }
  const missing = [...transactions.keys()].filter((id) => !listed.includes(id));
  if (missing.length > 0) problems.push(`activity misses ${missing.length} of ${transactions.size} on-chain transactions`);

  const requests = [...transactions].filter(([, tx]) => tx.type.startsWith('inference_request')).map(([id]) => id);
  if (requests.length > 0) {
    await server.call('chat.open');
    try {
      await waitFor('every paid message in the chat history, answered once its answer is on chain', async () => {
        if (!(await server.call('engine.getState')).chat?.loaded) return false;
        const messages = await chatMessages(server);
        for (const id of requests) {
          if (!messages.has(id)) return false;
          const answers = await web('GET', `/api/v1/inference/${id}`).catch(() => null);
          const answeredOnChain = (answers?.sealed_responses?.length ?? 0) > 0;
          if (answeredOnChain && messages.get(id) !== 'answered') return false;
        }
        return true;
      }, 40_000);
    } catch {
      const ids = await chatMessages(server);
      problems.push(`chat history holds ${requests.filter((id) => ids.has(id)).length} of ${requests.length} paid messages (or some not answered)`);
    }
  }
  figures[phase].onChain = transactions.size;
  return problems;
}

let server;
try {
  server = await startServer();
  await server.call('engine.init');
  await server.call('engine.setNode', { settings: { url: rpcUrl, networkId: 'devnet' } });
  const phrase = await server.call('engine.create');
  await server.call('engine.finishCreate', { password, phrase, alias: 'Kill loop' });
  await waitFor('a connected wallet', async () => (await server.call('engine.getState')).conn === 'connected');
  const address = (await server.call('engine.getState')).receiveAddress;
  await fund(address, 500, TVO);

  for (const phase of ['consolidate', 'chat']) {
    for (let n = 1; n <= kills; n++) {
      const stats = await server.call('engine.utxoStats');
      if (phase === 'consolidate' && stats.count < 200) await fund(address, 300, TVO / 2n + BigInt(n));
      if (phase === 'chat') {
        await server.call('chat.open');
        await waitFor('the chat list', async () => (await server.call('engine.getState')).chat?.loaded);
      }
      await waitFor('the funds to show', async () => BigInt((await server.call('engine.getState')).balance.mature) > 0n);
      // Started and not awaited: the kill lands somewhere inside it.
      const started =
        phase === 'consolidate'
          ? server.call('engine.consolidate', {})
          : server.call('chat.send', { text: `Kill loop message ${n}: what is the block time?` });
      started.catch(() => {});
      const delay = Math.floor(random() * (phase === 'consolidate' ? 4_000 : 8_000));
      await sleep(delay);
      await server.kill();
      figures[phase].kills += 1;
      let problems;
      server = null;
      try {
        server = await restartAndOpen();
        problems = await checkAfterRestart(phase, server, address);
      } catch (error) {
        problems = [`${server ? 'a check failed' : 'the wallet did not open'}: ${error.message}`];
        // One more start, so the loop can go on; a second failure ends it.
        if (server) await server.kill();
        server = await restartAndOpen();
      }
      const line = `${phase} kill ${n} after ${delay} ms: ${problems.length === 0 ? 'ok' : problems.join('; ')}`;
      console.log(line);
      if (problems.length > 0) failures.push(line);
    }
  }
} finally {
  if (server) await server.kill().catch(() => {});
  devnet.child.kill('SIGTERM');
  rmSync(dataDir, { recursive: true, force: true });
}

for (const [phase, f] of Object.entries(figures)) {
  console.log(`${phase}: ${f.kills} kills, ${f.opened} opened after restart, ${f.onChain} wallet transactions on chain at the end`);
}
console.log(`failed checks: ${failures.length}`);
process.exit(failures.length === 0 ? 0 : 1);
