// Vitest's global set-up: the generated wire types exist before any test
// module is read.
import { generateWireTypes } from './generate-wire-types.mjs';

export default function setup() {
  generateWireTypes();
}
