// Types of wire-schema.mjs, for the page's tests.

export type WireSpec = string | [WireSpec, string] | { [member: string]: WireSpec };

export interface WireSchema {
  types: Record<string, WireSpec>;
  snapshot: WireSpec;
  commands: Record<string, { args: WireSpec; result: WireSpec }>;
  errorKinds: string[];
}

export function parseType(text: string): unknown;
export function checkValue(schema: WireSchema, spec: WireSpec, value: unknown, path?: string): string[];
export function unknownNames(schema: WireSchema): string[];
export function toTypeScript(schema: WireSchema): string;
