// A soak run, not part of scripts/test: a devnet mining 3 blocks a round
// (--parallel 3) reorganises at random every few seconds while a wallet on
// the development server sends a payment every few seconds and
// consolidates now and then. At the end, with the chain settled, it checks
// what a user would: the wallet's balance equals the node's, every wallet
// transaction on chain is in the activity, no coin was spent twice, and no
// entry is marked not confirmed (the random reorganisations carry no
// conflicting spend). Prints the figures; exits 1 when a check failed.
//   node --experimental-websocket lib/soak-reorg.mjs BIN_DIR [MINUTES] [SEED]
// The password and the recovery phrase are random and never printed.
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connectBridge } from './bridge-socket.mjs';
import { sleep, startDevnet, startProcess, waitFor } from './child-processes.mjs';
import { walletChain } from './wallet-chain.mjs';

const [binDir, minutesText = '10', seedText = String(Date.now() % 1_000_000)] = process.argv.slice(2);
if (!binDir) {
  console.error('usage: soak-reorg.mjs BIN_DIR [MINUTES] [SEED]');
  process.exit(2);
}
const minutes = Number(minutesText);
let seed = Number(seedText);
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const TVO = 100_000_000n;
const SEND_EVERY_MS = 5_000;
const CONSOLIDATE_EVERY_MS = 120_000;
const REORG_EVERY_MS = 4_000;

const dataDir = mkdtempSync(join(tmpdir(), 'tavro-soak-reorg-'));
const devnet = await startDevnet(binDir, [
  '--block-ms', '1000', '--daa-per-block', '20', '--parallel', '3', '--seed', String(seed),
]);
const { rpcUrl, webOrigin, web } = devnet;

let funded = 0n;
async function fund(address, count, amountTavi) {
  await web('POST', '/devnet/fund', { address, count, amountTavi: Number(amountTavi) });
  funded += BigInt(count) * amountTavi;
}

const token = randomBytes(16).toString('hex');
const server = await startProcess(
  join(binDir, 'tavro-wallet-dev'),
  ['--port', '0', '--data-dir', join(dataDir, 'wallet'), '--devnet-web', webOrigin,
   '--default-node', rpcUrl, '--default-network', 'devnet'],
  /listening on http:\/\/127\.0\.0\.1:(\d+)\//,
  { TAVRO_DEV_TOKEN: token },
);
const bridge = await connectBridge(server.match[1], token);
const call = bridge.call;

const figures = {
  sends: { ok: 0, refused: new Map() },
  consolidations: { ok: 0, failed: new Map(), transactions: 0 },
  funding: 0,
};
const countInto = (map, error) => {
  const reason = String(error.message).replace(/[0-9a-f]{64}/g, '<id>').slice(0, 140);
  map.set(reason, (map.get(reason) ?? 0) + 1);
};
const problems = [];

try {
  await call('engine.init');
  await call('engine.setNode', { settings: { url: rpcUrl, networkId: 'devnet' } });
  const phrase = await call('engine.create');
  await call('engine.finishCreate', { password: randomBytes(16).toString('hex'), phrase, alias: 'Reorg soak' });
  await waitFor('a connected wallet', async () => {
    const state = await call('engine.getState');
    return state.conn === 'connected' && state.synced;
  });
  const address = (await call('engine.getState')).receiveAddress;
  const destination = (await web('GET', '/devnet/status')).miners[0].payoutAddress;
  await fund(address, 400, TVO);
  figures.funding += 1;
  await waitFor('the funds to show', async () => BigInt((await call('engine.getState')).balance.mature) > 0n);

  const before = await web('GET', '/devnet/status');
  const startDaa = BigInt(before.virtualDaaScore);
  const soakMs = minutes * 60_000;
  await web('POST', '/devnet/fault', { mode: 'reorg', delayMs: REORG_EVERY_MS, durationMs: soakMs });
  const started = Date.now();
  let consolidation = null;
  let nextConsolidation = started + CONSOLIDATE_EVERY_MS / 2;
  while (Date.now() - started < soakMs) {
    const stats = await call('engine.utxoStats');
    if (stats.count < 60 && consolidation === null) {
      await fund(address, 300, TVO / 2n + BigInt(figures.funding));
      figures.funding += 1;
    }
    if (consolidation === null && Date.now() >= nextConsolidation) {
      nextConsolidation = Date.now() + CONSOLIDATE_EVERY_MS;
      consolidation = call('engine.consolidate', {})
        .then((ids) => {
          figures.consolidations.ok += 1;
          figures.consolidations.transactions += ids.length;
        })
        .catch((error) => countInto(figures.consolidations.failed, error))
        .finally(() => {
          consolidation = null;
        });
    }
    const amount = TVO / 10n + BigInt(Math.floor(random() * 1_000_000));
    try {
      await call('engine.send', { destination, amount: String(amount) });
      figures.sends.ok += 1;
    } catch (error) {
      countInto(figures.sends.refused, error);
    }
    await sleep(SEND_EVERY_MS);
  }

  // The chain settles: no more reorganisations, a few plain blocks.
  await web('POST', '/devnet/fault', { mode: 'clear' });
  if (consolidation) await Promise.race([consolidation, sleep(300_000)]);
  await web('POST', '/devnet/mine', { blocks: 3 });
  await sleep(20_000); // two status polls and a recheck of recent sends

  const listedEntries = await call('engine.history', { limit: 200 });
  const listed = listedEntries.map((entry) => entry.id);
  const { held, transactions } = await walletChain(web).walletTransactionsOnChain({ call }, address, listed);
  const cost = [...transactions.values()].reduce((sum, tx) => sum + tx.cost, 0n);
  if (held !== funded - cost) problems.push(`coins ${held} ≠ funded ${funded} − spent on chain ${cost}`);
  const nodeBalance = BigInt((await web('GET', `/api/v1/addresses/${address}/balance`)).balance_tavi);
  if (nodeBalance !== held) problems.push(`the node's balance ${nodeBalance} ≠ the coins it lists ${held}`);
  try {
    await waitFor('the wallet balance to equal the node', async () => {
      const state = await call('engine.getState');
      return BigInt(state.balance.mature) + BigInt(state.balance.pending) === nodeBalance;
    });
  } catch {
    const state = await call('engine.getState');
    const report = await call('engine.diagnose');
    problems.push(
      `wallet balance ${state.balance.mature}+${state.balance.pending} ≠ node ${nodeBalance} ` +
        `(the node lists ${report.nodeUtxoCount} coins, the wallet tracks ${report.accountUtxoCount})`,
    );
  }
  const missing = [...transactions.keys()].filter((id) => !listed.includes(id));
  if (missing.length > 0) problems.push(`activity misses ${missing.length} of ${transactions.size} on-chain transactions`);
  if (listed.length >= 200) problems.push('the activity is full (200 entries): older transactions were not checked');
  const spentCoins = new Map();
  for (const [id, tx] of transactions) {
    for (const coin of tx.inputs) {
      if (spentCoins.has(coin)) problems.push(`coin ${coin} spent by ${spentCoins.get(coin)} and ${id}`);
      spentCoins.set(coin, id);
    }
  }
  const offChain = listed.filter((id) => !transactions.has(id));
  const notConfirmed = listedEntries.filter((entry) => entry.notConfirmed).length;
  if (notConfirmed > 0) problems.push(`${notConfirmed} entries marked not confirmed with no conflicting spend`);
  const after = await web('GET', '/devnet/status');
  const endDaa = BigInt(after.virtualDaaScore);

  const refusals = (map) => [...map].map(([reason, n]) => `${n}× "${reason}"`).join(', ') || 'none';
  console.log(`soak: ${minutes} min, --parallel 3, 1 s rounds, a random reorganisation (depth 1-3) every ${REORG_EVERY_MS} ms`);
  console.log(`virtual DAA score ${startDaa} → ${endDaa}; reorganisations: ${after.reorgCount - before.reorgCount}`);
  console.log(`sends: ${figures.sends.ok} accepted; refused: ${refusals(figures.sends.refused)}`);
  console.log(`consolidations: ${figures.consolidations.ok} done (${figures.consolidations.transactions} transactions); failed: ${refusals(figures.consolidations.failed)}`);
  console.log(`fundings: ${figures.funding}, funded ${funded} tavi`);
  console.log(`activity: ${listed.length} entries, ${transactions.size} wallet transactions on chain, ${offChain.length} listed but not on chain, ${notConfirmed} marked not confirmed`);
  console.log(`coins spent on chain: ${spentCoins.size}, each once: ${problems.every((p) => !p.startsWith('coin '))}`);
  console.log(`balance: wallet = node = ${nodeBalance} tavi: ${!problems.some((p) => p.startsWith('wallet balance'))}`);
} catch (error) {
  problems.push(`the soak stopped: ${error.message}`);
} finally {
  bridge.close();
  server.child.kill('SIGTERM');
  devnet.child.kill('SIGTERM');
  rmSync(dataDir, { recursive: true, force: true });
}
for (const problem of problems) console.log(`FAILED: ${problem}`);
console.log(`failed checks: ${problems.length}`);
process.exit(problems.length === 0 ? 0 : 1);
