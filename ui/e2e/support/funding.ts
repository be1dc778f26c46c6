// Funding a wallet through the devnet, as a miner or a sender would.

import { expect, type Page } from '@playwright/test';
import type { Devnet, FundRequest } from './devnet';
import { engineState } from './engine';

/** Funds `address` with `request` and waits until the wallet's balance
 *  (mature plus pending) has grown by the funded amount. Answers the DAA
 *  score of the funding block. */
export async function fundAndWait(
  page: Page,
  devnet: Devnet,
  address: string,
  request: FundRequest,
): Promise<{ daaScore: number }> {
  const before = await engineState(page);
  const total = (state: { balance: { mature: string; pending: string } }) =>
    BigInt(state.balance.mature) + BigInt(state.balance.pending);
  const added = BigInt(request.amountTavi) * BigInt(request.count ?? 1);
  const { daaScore } = await devnet.fund(address, request);
  await expect
    .poll(async () => total(await engineState(page)) - total(before), { timeout: 30_000 })
    .toBeGreaterThanOrEqual(added);
  return { daaScore };
}
