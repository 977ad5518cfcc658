// What ships beside the code: one version everywhere, the licence, the changelog, and a
// troubleshooting entry for every error code quillfern sends.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { schemaDir, top } from './support/paths.mjs';

const read = (...parts) => fs.readFileSync(path.join(top, ...parts), 'utf8');
const json = (...parts) => JSON.parse(read(...parts));

test('every package and lockfile carries the project version from CMake', () => {
  const version = read('CMakeLists.txt').match(/project\(quillfern_toolkit VERSION ([0-9.]+)/)?.[1];
  assert.ok(version, 'the project version in CMakeLists.txt');
  for (const dir of ['clients/node', 'notification', 'examples', 'clients/mcp']) {
    assert.equal(json(dir, 'package.json').version, version, `${dir}/package.json`);
    const lock = json(dir, 'package-lock.json');
    assert.equal(lock.version, version, `${dir}/package-lock.json`);
    assert.equal(lock.packages[''].version, version, `${dir}/package-lock.json root package`);
  }
  assert.match(read('CHANGELOG.md'), new RegExp(`^## ${version.replaceAll('.', '\\.')}\\b`, 'm'));
});

test('the published packages are MIT, like the project, and say what they ship', () => {
  assert.match(read('LICENSE'), /^MIT License\n\nCopyright \(c\) \d{4} The quillfern authors\n/);
  for (const dir of ['clients/node', 'notification', 'clients/mcp']) {
    const manifest = json(dir, 'package.json');
    assert.equal(manifest.license, 'MIT', dir);
    assert.equal(manifest.private, undefined, `${dir} is publishable`);
    assert.ok(manifest.files.length > 0 && manifest.engines.node, dir);
  }
  // The server needs the kit as the registry has it: by version, not by a path of this checkout.
  assert.equal(json('clients/mcp', 'package.json').dependencies['quillfern-host'], json('clients/node', 'package.json').version);
});

test('docs/troubleshooting.md has an entry for every code quillfern sends, and no other', () => {
  const sent = JSON.parse(fs.readFileSync(path.join(schemaDir, 'response.schema.json'), 'utf8')).$defs.error_code.enum;
  const entries = [...read('docs', 'troubleshooting.md').matchAll(/^### `([a-z0-9_]+)`\n([^#]+)/gm)];
  assert.deepEqual(entries.map(([, code]) => code).sort(), [...sent].sort());
  // Each says what the code means and what the host does about it.
  for (const [, code, body] of entries) assert.match(body, /^\S[^]*\*\*Do:\*\*\s+\S/, code);
});
