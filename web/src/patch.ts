// JSON Patch (RFC 6902) as the core sends it: "add", "remove" and "replace" on JSON Pointer
// paths. The document is never changed: each operation copies the objects and arrays on its
// path, so whatever did not change keeps its identity.

export type PatchOperation = {
  op: "add" | "remove" | "replace";
  path: string;
  value?: unknown;
};

export function applyPatch<T>(document: T, operations: PatchOperation[]): T {
  let root: unknown = document;
  for (const operation of operations) {
    const keys = operation.path
      .split("/")
      .slice(1)
      .map((key) => key.replace(/~1/g, "/").replace(/~0/g, "~"));
    root = keys.length === 0 ? operation.value : edit(root, keys, 0, operation);
  }
  return root as T;
}

function edit(node: unknown, keys: string[], at: number, operation: PatchOperation): unknown {
  const key = keys[at];
  const last = at === keys.length - 1;
  if (Array.isArray(node)) {
    const copy = node.slice();
    const index = key === "-" ? copy.length : Number(key);
    if (!Number.isInteger(index) || index < 0 || index > copy.length) {
      throw new Error(`no element ${key} at ${operation.path}`);
    }
    if (!last) {
      copy[index] = edit(copy[index], keys, at + 1, operation);
    } else if (operation.op === "add") {
      copy.splice(index, 0, operation.value);
    } else if (operation.op === "remove") {
      copy.splice(index, 1);
    } else {
      copy[index] = operation.value;
    }
    return copy;
  }
  if (node === null || typeof node !== "object") {
    throw new Error(`no object at ${operation.path}`);
  }
  const copy: Record<string, unknown> = { ...(node as Record<string, unknown>) };
  if (!last) {
    copy[key] = edit(copy[key], keys, at + 1, operation);
  } else if (operation.op === "remove") {
    delete copy[key];
  } else {
    copy[key] = operation.value;
  }
  return copy;
}
