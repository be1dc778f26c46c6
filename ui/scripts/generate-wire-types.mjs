// Writes src/bridge/wire.generated.ts from src/bridge/wire-schema.json; run
// before type checks, builds and tests. The file is rewritten only when its
// text changes, so watchers see no change otherwise.
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { toTypeScript } from './wire-schema.mjs';

export function generateWireTypes() {
  const schemaFile = fileURLToPath(new URL('../src/bridge/wire-schema.json', import.meta.url));
  const outFile = fileURLToPath(new URL('../src/bridge/wire.generated.ts', import.meta.url));
  const text = toTypeScript(JSON.parse(readFileSync(schemaFile, 'utf8')));
  if (!existsSync(outFile) || readFileSync(outFile, 'utf8') !== text) writeFileSync(outFile, text);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) generateWireTypes();
