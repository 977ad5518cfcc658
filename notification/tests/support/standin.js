'use strict';
// Loads the built module and sets the answers of the Linux stand-in system. The module path
// comes from TOLLBECK_MODULE (set by the build's test registration). The stand-in reads its
// answers from the environment on every call, so tests change them between calls.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function loadTollbeck() {
  const modulePath = process.env.TOLLBECK_MODULE;
  if (!modulePath) throw new Error('TOLLBECK_MODULE must name the built tollbeck.node');
  return require(modulePath);
}

const VARIABLES = {
  bundleId: 'TOLLBECK_STANDIN_BUNDLE_ID',
  center: 'TOLLBECK_STANDIN_CENTER',
  status: 'TOLLBECK_STANDIN_STATUS',
  alert: 'TOLLBECK_STANDIN_ALERT_SETTING',
  sound: 'TOLLBECK_STANDIN_SOUND_SETTING',
  badge: 'TOLLBECK_STANDIN_BADGE_SETTING',
  delayMs: 'TOLLBECK_STANDIN_DELAY_MS',
  record: 'TOLLBECK_STANDIN_RECORD',
};

// Replaces every stand-in answer: what is not given is unset (no bundle, a centre present,
// status and settings 0, no delay, no record).
function setStandin(answers = {}) {
  for (const [key, name] of Object.entries(VARIABLES)) {
    if (answers[key] === undefined) delete process.env[name];
    else process.env[name] = String(answers[key]);
  }
}

// A fresh record file; read() returns its lines as objects.
function makeRecord() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tollbeck-record-'));
  const file = path.join(dir, 'record.jsonl');
  return {
    file,
    read() {
      if (!fs.existsSync(file)) return [];
      return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    remove() {
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Resolves once the stand-in recorded the completion of `query`; rejects after `limitMs`.
async function waitForCompletion(record, query, limitMs) {
  const giveUp = Date.now() + limitMs;
  while (!record.read().some((line) => line.event === 'completion' && line.query === query)) {
    if (Date.now() > giveUp) throw new Error(`the completion of query ${query} never ran`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

function lastQuery(record) {
  const queries = record.read().filter((line) => line.event === 'query');
  return queries[queries.length - 1];
}

module.exports = { loadTollbeck, setStandin, makeRecord, waitForCompletion, lastQuery };
