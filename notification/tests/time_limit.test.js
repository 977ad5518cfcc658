'use strict';
// How the options argument becomes the time limit, read exactly from the stand-in's record,
// and that the limit really bounds the wait for a slow answer.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTollbeck, setStandin, makeRecord, lastQuery } = require('./support/standin');

const { getAuthorizationStatus } = loadTollbeck();
const MS = 1_000_000; // nanoseconds per millisecond

test('the options argument sets the time limit', async (t) => {
  const record = makeRecord();
  t.after(() => record.remove());
  setStandin({ record: record.file });

  const cases = [
    ['no argument', [], 2000 * MS],
    ['undefined', [undefined], 2000 * MS],
    ['a number instead of an object', [5000], 2000 * MS],
    ['a string instead of an object', ['fast'], 2000 * MS],
    ['null', [null], 2000 * MS],
    ['an object without timeoutMs', [{}], 2000 * MS],
    ['0', [{ timeoutMs: 0 }], 2000 * MS],
    ['-5', [{ timeoutMs: -5 }], 2000 * MS],
    ['NaN', [{ timeoutMs: NaN }], 2000 * MS],
    ['100000, capped', [{ timeoutMs: 100000 }], 30000 * MS],
    ['Infinity, capped', [{ timeoutMs: Infinity }], 30000 * MS],
    ['30000 exactly', [{ timeoutMs: 30000 }], 30000 * MS],
    ['a numeric string', [{ timeoutMs: '500' }], 2000 * MS],
    ['a boxed number', [{ timeoutMs: Object(500) }], 2000 * MS],
    ['0.5, half a millisecond', [{ timeoutMs: 0.5 }], 500_000],
    ['250', [{ timeoutMs: 250 }], 250 * MS],
  ];
  for (const [name, args, expectedNs] of cases) {
    await t.test(name, () => {
      const result = getAuthorizationStatus(...args);
      assert.equal(result.reason, 'no-bundle');
      assert.equal(lastQuery(record).timeLimitNs, expectedNs);
    });
  }
});

test('an option that throws while being read keeps 2000 ms and raises nothing', async (t) => {
  const record = makeRecord();
  t.after(() => record.remove());
  setStandin({ record: record.file });

  const throwingGetter = { get timeoutMs() { throw new Error('getter'); } };
  const throwingProxy = new Proxy({}, { has() { throw new Error('trap'); } });
  for (const options of [throwingGetter, throwingProxy]) {
    const result = getAuthorizationStatus(options);
    assert.equal(result.reason, 'no-bundle');
    assert.equal(lastQuery(record).timeLimitNs, 2000 * MS);
  }
});

test('a slow answer ends the wait at the time limit, with the bundle id kept', () => {
  setStandin({ bundleId: 'com.example.host', status: 2, alert: 2, sound: 2, badge: 2, delayMs: 20000 });
  const started = Date.now();
  const result = getAuthorizationStatus({ timeoutMs: 200 });
  const elapsed = Date.now() - started;

  assert.deepEqual(result, {
    status: 'unknown',
    bundleId: 'com.example.host',
    alertSetting: 0,
    soundSetting: 0,
    badgeSetting: 0,
    reason: 'timeout',
  });
  assert.ok(elapsed >= 190, `returned after ${elapsed} ms, before the limit`);
  assert.ok(elapsed < 10000, `returned after ${elapsed} ms, long past the limit`);
});

test('an answer that comes within the limit is waited for', () => {
  setStandin({ bundleId: 'com.example.host', status: 1, alert: 1, sound: 2, badge: 0, delayMs: 150 });
  assert.deepEqual(getAuthorizationStatus({ timeoutMs: 20000 }), {
    status: 'denied',
    bundleId: 'com.example.host',
    alertSetting: 1,
    soundSetting: 2,
    badgeSetting: 0,
  });
  // Also within the default limit.
  assert.equal(getAuthorizationStatus().status, 'denied');
});
