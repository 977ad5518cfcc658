'use strict';
// Node-API failures reach JavaScript as plain errors with the module's own messages, never as
// a half-built result or as the exception of whatever made the call fail.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTollbeck, setStandin } = require('./support/standin');

const { getAuthorizationStatus } = loadTollbeck();

function assertPlainError(error, message) {
  assert.ok(error instanceof Error);
  assert.equal(error.message, message);
  assert.equal('code' in error, false);
  return true;
}

test('a property that cannot be set fails the whole result with one message', () => {
  // An inherited setter that throws makes setting "soundSetting" on the result fail.
  Object.defineProperty(Object.prototype, 'soundSetting', {
    set() { throw new TypeError('refused'); },
    configurable: true,
  });
  try {
    setStandin({ bundleId: 'com.example.host', status: 2 });
    assert.throws(() => getAuthorizationStatus(),
      (error) => assertPlainError(error, 'tollbeck: building the result object failed'));
  } finally {
    delete Object.prototype.soundSetting;
  }
  // Nothing is left behind: the next call answers normally.
  assert.equal(getAuthorizationStatus().status, 'authorized');
});

test('an exports object that refuses the function fails loading with one message', () => {
  const refusing = {
    exports: { set getAuthorizationStatus(_) { throw new TypeError('refused'); } },
  };
  assert.throws(() => process.dlopen(refusing, process.env.TOLLBECK_MODULE),
    (error) => assertPlainError(error, 'tollbeck: exporting getAuthorizationStatus failed'));
});
