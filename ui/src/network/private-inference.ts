// When a network switched to flat per-model pricing and private inference.

const NEVER = 9_007_199_254_740_991n; // 2^53 − 1: networks without the switch

/** The virtual DAA score from which private inference applies on
 *  `networkId`. */
export function privateInferenceActivationDaa(networkId: string): bigint {
  if (networkId === 'mainnet') return 121_985_000n;
  if (networkId === 'testnet' || networkId === 'testnet-10') return 6_000n;
  return NEVER;
}

/** True once the node's DAA score is known and at least the activation. */
export function privateInferenceActive(networkId: string, nodeDaa: string | null): boolean {
  return nodeDaa !== null && /^[0-9]+$/.test(nodeDaa) && BigInt(nodeDaa) >= privateInferenceActivationDaa(networkId);
}
