// The example host script runs as a host developer would run it, so it cannot rot.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { quillfernBinary, top } from './support/paths.mjs';

test('the first click shown in docs/host-kit.md is the example script itself', () => {
  const guide = fs.readFileSync(path.join(top, 'docs', 'host-kit.md'), 'utf8');
  const shown = /## The first click[\s\S]*?```js\n([\s\S]*?)```/.exec(guide)[1];
  const script = fs.readFileSync(path.join(top, 'examples', 'host.mjs'), 'utf8');
  assert.ok(script.includes(shown), 'docs/host-kit.md shows the lines of examples/host.mjs');
  assert.ok(shown.trim().split('\n').filter((line) => !line.startsWith('//')).length < 10);
});

test('the example host script runs its whole session against the demo desktop', async () => {
  const examples = path.join(top, 'examples');
  assert.ok(fs.existsSync(path.join(examples, 'node_modules', 'quillfern-host')),
    'examples/node_modules is missing: scripts/setup.sh installs it');
  const { stdout, stderr } = await promisify(execFile)(process.execPath, ['host.mjs', quillfernBinary], { cwd: examples });
  assert.equal(stderr, '');
  for (const expected of [
    /clicked the middle of the screenshot: \{ committed: true \}/,
    /snapshot of "Notes" \(Notes\)/,
    /the table reads: ".+\|.+"/,
    /typed: \{ committed: true \}/,
    /Format > Bold: \{ checked_after: true, checked_before: false, committed: true \}/,
    /raised: \{[^}]*window_title: 'Inbox'/,
    /quillfern ended: \{ code: 0, signal: null, stderr: '' \}/,
  ]) {
    assert.match(stdout, expected);
  }
});
