// What the chain holds of one wallet, read from the devnet's explorer, for
// soak scripts that check a wallet against the node. Each walletChain keeps
// its own cache of transactions: make a new one once the chain has settled.
//   const chain = walletChain(web);  // web(method, path) → parsed JSON
//   const { held, transactions } = await chain.walletTransactionsOnChain(server, address, listedIds);

export function walletChain(web) {
  const txCache = new Map();
  async function transaction(id) {
    if (!txCache.has(id)) txCache.set(id, await web('GET', `/api/v1/transactions/${id}`));
    return txCache.get(id);
  }

  // Every transaction on chain that spent the wallet's coins, found by
  // walking back from the coins it holds now (and from the activity's
  // entries, for a payment that left no change) through the inputs of each
  // transaction until the funding ones; with what each cost the wallet and
  // the coins it spent ("txid:index").
  async function walletTransactionsOnChain(server, address, listed) {
    const report = await server.call('engine.diagnose');
    const coins = report.entriesDump;
    const held = coins.reduce((sum, coin) => sum + BigInt(coin.amount), 0n);
    const seen = new Map();
    const frontier = [...new Set([...coins.map((coin) => coin.outTxId), ...listed])];
    while (frontier.length > 0) {
      const id = frontier.pop();
      if (seen.has(id)) continue;
      const tx = await transaction(id).catch(() => null);
      if (tx === null) {
        seen.set(id, null); // listed but not on chain
        continue;
      }
      if (tx.payload_type === 'funding' || tx.payload_type === 'coinbase') {
        seen.set(id, null);
        continue;
      }
      let spent = 0n;
      for (const input of tx.inputs) {
        spent += BigInt((await transaction(input.tx_id)).outputs[input.index].amount_tavi);
        frontier.push(input.tx_id);
      }
      const kept = tx.outputs.filter((o) => o.address === address).reduce((sum, o) => sum + BigInt(o.amount_tavi), 0n);
      const inputs = tx.inputs.map((input) => `${input.tx_id}:${input.index}`);
      seen.set(id, { type: tx.payload_type, cost: spent - kept, inputs });
    }
    const ours = [...seen].filter(([, value]) => value !== null);
    return { held, transactions: new Map(ours) };
  }

  return { walletTransactionsOnChain };
}
