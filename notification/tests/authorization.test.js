'use strict';
// The answers of getAuthorizationStatus: the exported shape, every reason, the status names,
// the settings copied as they are, and the order of the result's properties.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTollbeck, setStandin } = require('./support/standin');

const tollbeck = loadTollbeck();
const { getAuthorizationStatus } = tollbeck;

// What the stand-in system would answer if asked; the failure cases must not leak any of it.
const SYSTEM_ANSWER = { status: 2, alert: 2, sound: 1, badge: 2 };

test('the module exports only getAuthorizationStatus', () => {
  assert.deepEqual(Object.keys(tollbeck), ['getAuthorizationStatus']);
  assert.equal(typeof getAuthorizationStatus, 'function');
  assert.equal(getAuthorizationStatus.name, 'getAuthorizationStatus');
});

test('every failure is a reason, with status unknown and settings 0', async (t) => {
  const cases = [
    ['no bundle identifier', { center: 'throws' }, null, 'no-bundle'],
    ['an empty bundle identifier', { bundleId: '' }, null, 'no-bundle'],
    ['the centre raises', { bundleId: 'com.example.host', center: 'throws' }, 'com.example.host', 'no-bundle-proxy'],
    ['no answer in time', { bundleId: 'com.example.host', delayMs: 20000 }, 'com.example.host', 'timeout'],
  ];
  for (const [name, answers, bundleId, reason] of cases) {
    await t.test(name, () => {
      setStandin({ ...SYSTEM_ANSWER, ...answers });
      assert.deepEqual(getAuthorizationStatus({ timeoutMs: 100 }), {
        status: 'unknown',
        bundleId,
        alertSetting: 0,
        soundSetting: 0,
        badgeSetting: 0,
        reason,
      });
    });
  }
});

test('a bundle identifier is passed on as UTF-8', () => {
  setStandin({ ...SYSTEM_ANSWER, bundleId: 'com.exämple.höst' });
  assert.equal(getAuthorizationStatus().bundleId, 'com.exämple.höst');
});

test('the system status is named, and values outside 0..3 are unknown without a reason', async (t) => {
  const cases = [
    [0, 'not-determined'],
    [1, 'denied'],
    [2, 'authorized'],
    [3, 'provisional'],
    [4, 'unknown'],
    [99, 'unknown'],
    [-1, 'unknown'],
  ];
  for (const [systemStatus, status] of cases) {
    await t.test(`${systemStatus} is ${status}`, () => {
      setStandin({ bundleId: 'com.example.host', status: systemStatus, alert: 2, sound: 1, badge: 0 });
      const result = getAuthorizationStatus();
      assert.deepEqual(result, {
        status,
        bundleId: 'com.example.host',
        alertSetting: 2,
        soundSetting: 1,
        badgeSetting: 0,
      });
      assert.equal('reason' in result, false);
    });
  }
});

test('the settings are copied without translation', () => {
  setStandin({ bundleId: 'com.example.host', status: 2, alert: 7, sound: -3, badge: 2 ** 40 });
  const result = getAuthorizationStatus();
  assert.deepEqual(
    [result.alertSetting, result.soundSetting, result.badgeSetting],
    [7, -3, 2 ** 40],
  );
});

test('the result properties come in their fixed order, reason last and only with a reason', () => {
  setStandin({ ...SYSTEM_ANSWER, bundleId: 'com.example.host' });
  assert.deepEqual(Object.keys(getAuthorizationStatus()),
    ['status', 'bundleId', 'alertSetting', 'soundSetting', 'badgeSetting']);

  setStandin({ ...SYSTEM_ANSWER });
  assert.deepEqual(Object.keys(getAuthorizationStatus()),
    ['status', 'bundleId', 'alertSetting', 'soundSetting', 'badgeSetting', 'reason']);
});
