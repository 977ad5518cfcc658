'use strict';
// Runs the late-completion scenario in a child process, so that its exit, with a completion
// still asleep, is observed from outside: status 0, nothing on stderr, and no wait for the
// sleeping completion.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');

test('a late completion neither crashes nor changes later answers, and exit stays clean', () => {
  const started = Date.now();
  const child = spawnSync(process.execPath, [path.join(__dirname, 'late_completion_scenario.js')], {
    env: process.env,
    encoding: 'utf8',
    timeout: 240000,
  });
  const elapsed = Date.now() - started;

  assert.equal(child.error, undefined);
  assert.equal(child.stderr, '');
  assert.equal(child.signal, null);
  assert.equal(child.status, 0);
  // The last completion sleeps 60 s; exiting must not have waited for it.
  assert.ok(elapsed < 45000, `the scenario took ${elapsed} ms`);
});
