'use strict';
// A completion that arrives after its call timed out: it must neither crash the process nor
// change the answer of any later call, and the process must still exit promptly and cleanly
// while another completion is asleep. Run directly (under valgrind by the build) and as a
// child process by late_completion.test.js; exits 0 on success, throws otherwise.
const assert = require('node:assert/strict');
const { loadTollbeck, setStandin, makeRecord, waitForCompletion, lastQuery } = require('./support/standin');

const { getAuthorizationStatus } = loadTollbeck();

async function main() {
  const record = makeRecord();
  try {
    // The first call gives up long before its answer comes.
    setStandin({ record: record.file, bundleId: 'com.example.first', status: 2, alert: 2, sound: 2, badge: 2, delayMs: 1500 });
    assert.deepEqual(getAuthorizationStatus({ timeoutMs: 50 }), {
      status: 'unknown', bundleId: 'com.example.first',
      alertSetting: 0, soundSetting: 0, badgeSetting: 0, reason: 'timeout',
    });
    const lateQuery = lastQuery(record).query;

    // A second call, made while the first answer is still pending, gets its own answer.
    setStandin({ record: record.file, bundleId: 'com.example.second', status: 1, alert: 1, sound: 0, badge: 1 });
    assert.deepEqual(getAuthorizationStatus({ timeoutMs: 20000 }), {
      status: 'denied', bundleId: 'com.example.second',
      alertSetting: 1, soundSetting: 0, badgeSetting: 1,
    });

    // Many more abandoned calls whose completions land at about the same time.
    setStandin({ record: record.file, bundleId: 'com.example.many', status: 2, delayMs: 300 });
    for (let i = 0; i < 16; i += 1) {
      assert.equal(getAuthorizationStatus({ timeoutMs: 1 }).reason, 'timeout');
    }
    const lastAbandoned = lastQuery(record).query;

    // Once the late answers have been written, a later call still sees only its own.
    await waitForCompletion(record, lateQuery, 120000);
    await waitForCompletion(record, lastAbandoned, 120000);
    setStandin({ record: record.file, bundleId: 'com.example.third', status: 3, alert: 0, sound: 2, badge: 1 });
    assert.deepEqual(getAuthorizationStatus({ timeoutMs: 20000 }), {
      status: 'provisional', bundleId: 'com.example.third',
      alertSetting: 0, soundSetting: 2, badgeSetting: 1,
    });

    // Leave one completion asleep for a minute: the process must not wait for it to exit.
    setStandin({ bundleId: 'com.example.asleep', delayMs: 60000 });
    assert.equal(getAuthorizationStatus({ timeoutMs: 1 }).reason, 'timeout');
  } finally {
    record.remove();
  }
}

main().catch((error) => {
  process.exitCode = 1;
  throw error;
});
