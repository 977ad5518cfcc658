// The typed tollbeck wrapper over the built module and its Linux stand-in, whose answers come
// from the environment at every call.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadTollbeck, NotificationSetting } from '../dist/index.js';
import { tollbeckModule } from './support/paths.mjs';

const STANDIN = {
  TOLLBECK_STANDIN_BUNDLE_ID: undefined,
  TOLLBECK_STANDIN_CENTER: undefined,
  TOLLBECK_STANDIN_STATUS: undefined,
  TOLLBECK_STANDIN_ALERT_SETTING: undefined,
  TOLLBECK_STANDIN_SOUND_SETTING: undefined,
  TOLLBECK_STANDIN_BADGE_SETTING: undefined,
  TOLLBECK_STANDIN_DELAY_MS: undefined,
};

function answer(values) {
  for (const [name, value] of Object.entries({ ...STANDIN, ...values })) {
    if (value === undefined) delete process.env[name];
    else process.env[name] = String(value);
  }
}

test('getAuthorizationStatus gives the typed result, with a reason when the system did not answer', () => {
  const tollbeck = loadTollbeck(tollbeckModule);
  const cases = [
    [
      { TOLLBECK_STANDIN_BUNDLE_ID: 'com.example.host', TOLLBECK_STANDIN_STATUS: 2, TOLLBECK_STANDIN_ALERT_SETTING: 2, TOLLBECK_STANDIN_SOUND_SETTING: 1, TOLLBECK_STANDIN_BADGE_SETTING: 0 },
      { status: 'authorized', bundleId: 'com.example.host', alertSetting: NotificationSetting.enabled, soundSetting: NotificationSetting.disabled, badgeSetting: NotificationSetting.notSupported },
    ],
    [
      {},
      { status: 'unknown', bundleId: null, alertSetting: 0, soundSetting: 0, badgeSetting: 0, reason: 'no-bundle' },
    ],
    [
      { TOLLBECK_STANDIN_BUNDLE_ID: 'com.example.host', TOLLBECK_STANDIN_STATUS: 1, TOLLBECK_STANDIN_DELAY_MS: 2000 },
      { status: 'unknown', bundleId: 'com.example.host', alertSetting: 0, soundSetting: 0, badgeSetting: 0, reason: 'timeout' },
    ],
  ];
  try {
    for (const [values, expected] of cases) {
      answer(values);
      assert.deepEqual(tollbeck.getAuthorizationStatus({ timeoutMs: 200 }), expected);
    }
  } finally {
    answer({});
  }
  assert.throws(() => loadTollbeck('node:os'), /does not export getAuthorizationStatus/);
});

test('getAuthorizationStatusAsync answers the same off the JavaScript thread', async () => {
  const tollbeck = loadTollbeck(tollbeckModule);
  try {
    answer({ TOLLBECK_STANDIN_BUNDLE_ID: 'com.example.host', TOLLBECK_STANDIN_STATUS: 3, TOLLBECK_STANDIN_DELAY_MS: 400 });
    let ticks = 0;
    const ticking = setInterval(() => ticks++, 20);
    const started = Date.now();
    const result = await tollbeck.getAuthorizationStatusAsync({ timeoutMs: 5000 });
    clearInterval(ticking);
    assert.deepEqual(result, { status: 'provisional', bundleId: 'com.example.host', alertSetting: 0, soundSetting: 0, badgeSetting: 0 });
    assert.ok(Date.now() - started >= 350, 'the answer came after the delay');
    assert.ok(ticks >= 5, `this thread ran its timers meanwhile (${ticks} ticks)`);
    answer({ TOLLBECK_STANDIN_BUNDLE_ID: 'com.example.host', TOLLBECK_STANDIN_DELAY_MS: 2000 });
    assert.equal((await tollbeck.getAuthorizationStatusAsync({ timeoutMs: 100 })).reason, 'timeout');
  } finally {
    answer({});
  }
});
