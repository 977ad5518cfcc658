'use strict';
// A process whose bundle is no application Launch Services knows: obtaining the notification
// centre would abort the whole host (the stand-in aborts as the system does), so the query
// must answer no-bundle-proxy without asking for it. Each case runs in a child process, since
// an abort there must not take the test runner with it, and the answer is decided once per
// process.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');

const CALL = `
  const { getAuthorizationStatus } = require(process.env.TOLLBECK_MODULE);
  process.stdout.write(JSON.stringify(getAuthorizationStatus({ timeoutMs: 1000 })));
`;

function queryInChild(environment) {
  const env = { ...process.env, TOLLBECK_STANDIN_STATUS: '2', ...environment };
  for (const [name, value] of Object.entries(env)) if (value === undefined) delete env[name];
  return spawnSync(process.execPath, ['-e', CALL], { env, encoding: 'utf8', timeout: 30000 });
}

test('an unregistered bundle is answered, never aborted', async (t) => {
  const unknown = (bundleId, reason) => ({
    status: 'unknown', bundleId, alertSetting: 0, soundSetting: 0, badgeSetting: 0, reason,
  });
  const cases = [
    ['unregistered', { TOLLBECK_STANDIN_BUNDLE: 'unregistered', TOLLBECK_STANDIN_BUNDLE_ID: 'com.example.host' },
      unknown('com.example.host', 'no-bundle-proxy')],
    ['unregistered without an identifier', { TOLLBECK_STANDIN_BUNDLE: 'unregistered', TOLLBECK_STANDIN_BUNDLE_ID: undefined },
      unknown(null, 'no-bundle')],
    ['registered', { TOLLBECK_STANDIN_BUNDLE: undefined, TOLLBECK_STANDIN_BUNDLE_ID: 'com.example.host' },
      { status: 'authorized', bundleId: 'com.example.host', alertSetting: 0, soundSetting: 0, badgeSetting: 0 }],
  ];
  for (const [name, environment, expected] of cases) {
    await t.test(name, () => {
      const child = queryInChild({ TOLLBECK_STANDIN_CENTER: undefined, TOLLBECK_STANDIN_DELAY_MS: undefined, ...environment });
      assert.equal(child.signal, null, child.stderr);
      assert.equal(child.status, 0, child.stderr);
      assert.equal(child.stderr, '');
      assert.deepEqual(JSON.parse(child.stdout), expected);
    });
  }
});
