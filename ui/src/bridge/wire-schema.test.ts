// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { checkValue, toTypeScript, unknownNames, type WireSchema, type WireSpec } from '../../scripts/wire-schema.mjs';
import schemaFile from './wire-schema.json';

// The page's side of the bridge's wire schema. The native tests check the
// same golden answers against the same file and the C++ mapping against the
// goldens, so a member that changes name or type on either side fails.
const schema = schemaFile as unknown as WireSchema;
const root = fileURLToPath(new URL('../../../', import.meta.url));
const goldenDir = `${root}tests/host/bridge-golden/`;

function golden(command: string): { args: unknown; result: unknown } {
  return JSON.parse(readFileSync(`${goldenDir}${command}.json`, 'utf8'));
}

/** The members of a named object type, or of an inline object. */
function membersOf(spec: WireSpec): string[] {
  const resolved = typeof spec === 'string' && spec in schema.types ? schema.types[spec] : spec;
  if (typeof resolved !== 'object' || Array.isArray(resolved)) return [];
  return Object.keys(resolved)
    .filter((key) => key !== '$doc')
    .map((key) => key.replace(/\?$/, ''));
}

describe('the wire schema', () => {
  it('defines every type it uses', () => {
    expect(unknownNames(schema)).toEqual([]);
  });

  it('is what the generated types were made from', () => {
    const generated = readFileSync(fileURLToPath(new URL('./wire.generated.ts', import.meta.url)), 'utf8');
    expect(generated).toBe(toTypeScript(schema));
  });

  const status = golden('engine.getStatus').result as Record<string, unknown>;
  it.each([
    ['a text that became a number', { ...status, addressPrefix: 5 }],
    ['a flag that became a text', { ...status, synced: 'false' }],
    ['a member left out', { initialized: true, addressPrefix: null, synced: false }],
    ['a value outside the union', { ...status, conn: 'offline' }],
    ['a member the schema lacks', { ...status, extra: true }],
  ])('refuses %s', (_what, value) => {
    expect(checkValue(schema, 'EngineStatus', status)).toEqual([]);
    expect(checkValue(schema, 'EngineStatus', value)).not.toEqual([]);
  });

  it.each([
    ['decimal', '12a', false],
    ['decimal', '120', true],
    ['integer', 1.5, false],
    ['number', 1.5, true],
    ['Record<string, integer> | null', { a: 1 }, true],
    ['Record<string, integer> | null', { a: '1' }, false],
    ["('a' | 'b')[]", ['a', 'b', 'a'], true],
    ["('a' | 'b')[]", ['c'], false],
  ])('checks %s against %j', (spec, value, fits) => {
    expect(checkValue(schema, spec, value).length === 0).toBe(fits);
  });
});

describe('the golden answers', () => {
  const commands = Object.keys(schema.commands);

  it('are one per command', () => {
    const files = readdirSync(goldenDir).map((file) => file.replace(/\.json$/, ''));
    expect(files.sort()).toEqual([...commands].sort());
  });

  it.each(commands)('%s fits the schema', (command) => {
    const { args, result } = golden(command);
    expect(checkValue(schema, schema.commands[command].args, args, 'args')).toEqual([]);
    expect(checkValue(schema, schema.commands[command].result, result, 'result')).toEqual([]);
  });
});

describe('docs/bridge.md', () => {
  const lines = readFileSync(`${root}docs/bridge.md`, 'utf8').split('\n');
  const commandRow = /^\| `((?:engine|chat)\.\w+|[a-z]+(?:_[a-z]+)+)` \|/;
  const rows = new Map<string, string>();
  const memberRows: string[] = [];
  const kindRows: string[] = [];
  let header = '';
  for (const line of lines) {
    if (!line.startsWith('|')) {
      header = '';
      continue;
    }
    if (!header) {
      header = line;
      continue;
    }
    const command = commandRow.exec(line);
    if (header.startsWith('| Command |') && command) rows.set(command[1], line);
    const firstCell = line.split('|')[1] ?? '';
    const names = [...firstCell.matchAll(/`(\w+)`/g)].map((match) => match[1]);
    if (header.startsWith('| Member |')) memberRows.push(...names);
    if (header.startsWith('| Kind |')) kindRows.push(...names);
  }

  it('has one row for every command and none for another', () => {
    expect([...rows.keys()].sort()).toEqual(Object.keys(schema.commands).sort());
  });

  it.each(Object.keys(schema.commands))("names every argument of %s in its row", (command) => {
    const args = schema.commands[command].args;
    // A named argument type is described once, where it is first used.
    if (typeof args === 'string') return;
    const row = rows.get(command) ?? '';
    expect(membersOf(args).filter((name) => !row.includes(`\`${name}\``))).toEqual([]);
  });

  it('lists snapshot members of the schema only, and every one somewhere', () => {
    const members = [...membersOf('EngineState'), ...membersOf('ChatState')];
    expect(memberRows.filter((name) => !members.includes(name))).toEqual([]);
    const text = lines.join('\n');
    expect(members.filter((name) => !text.includes(`\`${name}\``))).toEqual([]);
  });

  it('has one row for every error kind', () => {
    expect(kindRows.sort()).toEqual([...schema.errorKinds].sort());
  });
});
