// The nodes a network choice fills in: the maker's public nodes over TLS, and
// a devnet on this machine. Must match the engine's presets
// (engine/node/node_settings.cc), which the wallet falls back to when nothing is
// stored.

import type { NodeSettings } from '../../bridge/engine-state';

export const PUBLIC_NODE_HOST = 'node.tavro.network';

export const NODE_PRESETS: Readonly<Record<string, NodeSettings>> = {
  mainnet: { url: `wss://${PUBLIC_NODE_HOST}:23110`, networkId: 'mainnet' },
  'testnet-10': { url: `wss://${PUBLIC_NODE_HOST}:23210`, networkId: 'testnet-10' },
  devnet: { url: 'ws://127.0.0.1:23610', networkId: 'devnet' },
};
