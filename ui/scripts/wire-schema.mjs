// Reads the bridge's wire schema (src/bridge/wire-schema.json): its type
// expressions, a check of a JSON value against them, and the TypeScript
// declarations the page is typed with. The native tests read the same file
// with their own reader (tests/host/wire_schema.cc).

const PRIMITIVES = {
  string: 'string',
  number: 'number',
  integer: 'number',
  boolean: 'boolean',
  null: 'null',
  decimal: 'string',
};

/** Parses one type expression; throws on a malformed one. */
export function parseType(text) {
  const tokens = text.match(/'[^']*'|\[\]|[A-Za-z_][A-Za-z0-9_]*|[|<>,()]|\S/g) ?? [];
  let at = 0;
  const fail = (why) => {
    throw new Error(`type "${text}": ${why}`);
  };
  const take = (token) => {
    if (tokens[at] !== token) fail(`expected ${token}`);
    at += 1;
  };
  const union = () => {
    const members = [postfix()];
    while (tokens[at] === '|') {
      at += 1;
      members.push(postfix());
    }
    return members.length === 1 ? members[0] : { kind: 'union', members };
  };
  const postfix = () => {
    let node = atom();
    while (tokens[at] === '[]') {
      at += 1;
      node = { kind: 'array', of: node };
    }
    return node;
  };
  const atom = () => {
    const token = tokens[at++];
    if (token === undefined) fail('ends early');
    if (token === '(') {
      const inner = union();
      take(')');
      return inner;
    }
    if (token.startsWith("'")) return { kind: 'literal', value: token.slice(1, -1) };
    if (token === 'true' || token === 'false') return { kind: 'literal', value: token === 'true' };
    if (token === 'Record') {
      take('<');
      take('string');
      take(',');
      const of = union();
      take('>');
      return { kind: 'record', of };
    }
    if (token in PRIMITIVES) return { kind: 'primitive', name: token };
    if (/^[A-Za-z_]/.test(token)) return { kind: 'ref', name: token };
    return fail(`unexpected "${token}"`);
  };
  const node = union();
  if (at !== tokens.length) fail(`unexpected "${tokens[at]}"`);
  return node;
}

/** A schema type: an expression, an object of members, or [type, note]. */
function splitNote(spec) {
  return Array.isArray(spec) ? { spec: spec[0], note: spec[1] } : { spec, note: undefined };
}

/** The members of an object type: [name, spec, optional, note]. */
function membersOf(object) {
  return Object.entries(object)
    .filter(([name]) => name !== '$doc')
    .map(([key, value]) => {
      const { spec, note } = splitNote(value);
      const optional = key.endsWith('?');
      return { name: optional ? key.slice(0, -1) : key, spec, optional, note };
    });
}

/** Every place `value` breaks `spec` (empty when it fits), as "path: why". */
export function checkValue(schema, spec, value, path = '$') {
  spec = splitNote(spec).spec;
  if (typeof spec === 'object') return checkObject(schema, spec, value, path);
  return checkNode(schema, parseType(spec), value, path);
}

function checkObject(schema, object, value, path) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return [`${path}: expected an object`];
  const members = membersOf(object);
  const problems = [];
  for (const member of members) {
    if (!(member.name in value)) {
      if (!member.optional) problems.push(`${path}.${member.name}: missing`);
      continue;
    }
    problems.push(...checkValue(schema, member.spec, value[member.name], `${path}.${member.name}`));
  }
  const known = new Set(members.map((member) => member.name));
  for (const name of Object.keys(value)) {
    if (!known.has(name)) problems.push(`${path}.${name}: not in the schema`);
  }
  return problems;
}

function checkNode(schema, node, value, path) {
  switch (node.kind) {
    case 'primitive':
      return fitsPrimitive(node.name, value) ? [] : [`${path}: expected ${node.name}, got ${JSON.stringify(value)}`];
    case 'literal':
      return value === node.value ? [] : [`${path}: expected ${JSON.stringify(node.value)}, got ${JSON.stringify(value)}`];
    case 'array':
      if (!Array.isArray(value)) return [`${path}: expected a list`];
      return value.flatMap((item, index) => checkNode(schema, node.of, item, `${path}[${index}]`));
    case 'record':
      if (value === null || typeof value !== 'object' || Array.isArray(value)) return [`${path}: expected an object`];
      return Object.entries(value).flatMap(([key, item]) => checkNode(schema, node.of, item, `${path}.${key}`));
    case 'union': {
      const tries = node.members.map((member) => checkNode(schema, member, value, path));
      return tries.some((problems) => problems.length === 0) ? [] : tries.flat();
    }
    case 'ref': {
      const named = schema.types[node.name];
      if (named === undefined) return [`${path}: unknown type ${node.name}`];
      return checkValue(schema, named, value, path);
    }
  }
  return [`${path}: unknown type node`];
}

function fitsPrimitive(name, value) {
  switch (name) {
    case 'string':
      return typeof value === 'string';
    case 'number':
      return typeof value === 'number';
    case 'integer':
      return Number.isInteger(value);
    case 'boolean':
      return typeof value === 'boolean';
    case 'null':
      return value === null;
    case 'decimal':
      return typeof value === 'string' && /^-?[0-9]+$/.test(value);
  }
  return false;
}

/** Every named type an expression or object mentions that the schema lacks. */
export function unknownNames(schema) {
  const missing = new Set();
  const visitNode = (node) => {
    if (node.kind === 'ref' && !(node.name in schema.types)) missing.add(node.name);
    if (node.kind === 'array' || node.kind === 'record') visitNode(node.of);
    if (node.kind === 'union') node.members.forEach(visitNode);
  };
  const visit = (spec) => {
    spec = splitNote(spec).spec;
    if (typeof spec === 'object') membersOf(spec).forEach((member) => visit(member.spec));
    else visitNode(parseType(spec));
  };
  Object.values(schema.types).forEach(visit);
  visit(schema.snapshot);
  for (const command of Object.values(schema.commands)) {
    visit(command.args);
    visit(command.result);
  }
  return [...missing];
}

// --- TypeScript ---

function tsNode(node, nested = false) {
  switch (node.kind) {
    case 'primitive':
      return PRIMITIVES[node.name];
    case 'literal':
      return typeof node.value === 'string' ? `'${node.value}'` : String(node.value);
    case 'ref':
      return node.name;
    case 'array': {
      const item = tsNode(node.of, true);
      return node.of.kind === 'union' ? `(${item})[]` : `${item}[]`;
    }
    case 'record':
      return `Record<string, ${tsNode(node.of)}>`;
    case 'union': {
      const text = node.members.map((member) => tsNode(member, true)).join(' | ');
      return nested ? `(${text})` : text;
    }
  }
  throw new Error('unknown type node');
}

function tsComment(note, indent) {
  return note ? `${indent}/** ${note} */\n` : '';
}

function tsType(spec, indent) {
  spec = splitNote(spec).spec;
  if (typeof spec !== 'object') return tsNode(parseType(spec));
  const members = membersOf(spec);
  if (members.length === 0) return 'Record<string, never>';
  if (indent !== '' && members.every((member) => !member.note)) {
    const parts = members.map((member) => `${member.name}${member.optional ? '?' : ''}: ${tsType(member.spec, indent)}`);
    return `{ ${parts.join('; ')} }`;
  }
  const inner = `${indent}  `;
  const lines = members.map(
    (member) =>
      `${tsComment(member.note, inner)}${inner}${member.name}${member.optional ? '?' : ''}: ${tsType(member.spec, inner)};`,
  );
  return `{\n${lines.join('\n')}\n${indent}}`;
}

function quoteKey(name) {
  return /^[A-Za-z_$][A-Za-z0-9_$]*$/.test(name) ? name : `'${name}'`;
}

/** The TypeScript module the page imports its wire types from. */
export function toTypeScript(schema) {
  const missing = unknownNames(schema);
  if (missing.length > 0) throw new Error(`unknown types in the wire schema: ${missing.join(', ')}`);
  const out = [
    '// Generated from wire-schema.json by scripts/generate-wire-types.mjs at build time; do not edit.',
    '',
  ];
  for (const [name, value] of Object.entries(schema.types)) {
    const { spec, note } = splitNote(value);
    const doc = typeof spec === 'object' ? spec.$doc ?? note : note;
    out.push(tsComment(doc, '') + (typeof spec === 'object'
      ? `export interface ${name} ${tsType(spec, '')}`
      : `export type ${name} = ${tsType(spec, '')};`));
    out.push('');
  }
  out.push('/** Command name → its arguments and its result. */');
  out.push('export interface BridgeCommands {');
  for (const [name, command] of Object.entries(schema.commands)) {
    out.push(`  ${quoteKey(name)}: { args: ${tsType(command.args, '    ')}; result: ${tsType(command.result, '    ')} };`);
  }
  out.push('}');
  out.push('');
  out.push(`export type WireSnapshot = ${tsType(schema.snapshot, '')};`);
  out.push('');
  out.push('/** Every kind an error answer can carry. */');
  out.push(`export const ERROR_KINDS = [${schema.errorKinds.map((kind) => `'${kind}'`).join(', ')}] as const;`);
  out.push('');
  out.push('export type ErrorKind = (typeof ERROR_KINDS)[number];');
  out.push('');
  return out.join('\n');
}
