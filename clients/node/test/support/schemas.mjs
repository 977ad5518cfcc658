// The protocol's JSON Schemas compiled with ajv (draft 2020-12), and the checks every test
// applies to the lines it sees: requests, responses (against the result of the op they
// answer, and written canonically: compact, members sorted), event log lines and desktops.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import Ajv2020Module from 'ajv/dist/2020.js';

import { schemaDir } from './paths.mjs';
import { schemaBlindSpot } from './json_scan.mjs';

const Ajv2020 = Ajv2020Module.default ?? Ajv2020Module;
export const ajv = new Ajv2020({ strict: true, allowUnionTypes: true, allErrors: false });

export function loadSchema(name) {
  return JSON.parse(fs.readFileSync(path.join(schemaDir, name), 'utf8'));
}

export const schemas = {
  request: loadSchema('request.schema.json'),
  response: loadSchema('response.schema.json'),
  desktop: loadSchema('desktop.schema.json'),
  event: loadSchema('event.schema.json'),
  log: loadSchema('log.schema.json'),
};
for (const schema of Object.values(schemas)) ajv.addSchema(schema);

const validators = new Map();
function validator(ref) {
  if (!validators.has(ref)) {
    const validate = ajv.getSchema(ref);
    assert.ok(validate, `no schema ${ref}`);
    validators.set(ref, validate);
  }
  return validators.get(ref);
}

export const validateRequest = validator(schemas.request.$id);
export const validateResponse = validator(schemas.response.$id);
export const validateDesktop = validator(schemas.desktop.$id);
export const validateEvent = validator(schemas.event.$id);
export const validateLogLine = validator(schemas.log.$id);
export const validateResult = (op) => validator(`${schemas.response.$id}#/$defs/${op}_result`);

const explain = (validate) => ajv.errorsText(validate.errors, { separator: '; ' });

export function checkValid(validate, value, what) {
  assert.ok(validate(value), `${what} fails its schema: ${explain(validate)}\n${JSON.stringify(value)}`);
}

// Objects with their members in ascending key order, at every level.
function sorted(value) {
  if (Array.isArray(value)) return value.map(sorted);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.keys(value).sort().map((key) => [key, sorted(value[key])]));
}

const FRAME_ERROR = /^\{"id":null,"ok":false,"error":\{"code":"(frame_too_large|invalid_request)"\}\}$/;

export function isFrameError(responseLine) {
  return FRAME_ERROR.test(responseLine);
}

// One response line: its envelope, the result of the op it answers (when known), and its
// canonical writing. Integers beyond 2^53 would not survive JSON.parse, so lines holding such
// long digit runs skip only the writing check.
export function checkResponseLine(line, op) {
  const response = JSON.parse(line);
  checkValid(validateResponse, response, `response ${line.slice(0, 200)}`);
  if (response.ok && op) checkValid(validateResult(op), response.result, `result of ${op}`);
  if (response.id === null) {
    assert.match(line, FRAME_ERROR, 'a frame error is written as id, ok, error');
  } else if (!/\d{16,}/.test(line)) {
    assert.equal(line, JSON.stringify(sorted(response)), 'a response is compact with sorted members');
  }
  return response;
}

// One request line with quillfern's answer to it: a line that was decoded validates; a line
// answered with invalid_request fails the schema unless its fault is beyond any schema.
export function checkRequestLine(line, responseLine) {
  if (isFrameError(responseLine)) {
    if (responseLine.includes('frame_too_large') || schemaBlindSpot(line) !== null) return;
    const request = JSON.parse(line);
    assert.ok(!validateRequest(request), `quillfern refused a line that the request schema accepts: ${line}`);
  } else {
    checkValid(validateRequest, JSON.parse(line), `request ${line.slice(0, 200)}`);
  }
}

const EVENT_ORDER = ['seq', 'type', 'to', 'x', 'y', 'button', 'flags', 'keycode', 'text', 'wheel', 'window'];

export function checkEventLine(line) {
  const event = JSON.parse(line);
  checkValid(validateEvent, event, 'event');
  const keys = Object.keys(event);
  assert.deepEqual(keys, EVENT_ORDER.filter((key) => keys.includes(key)), `event members out of order: ${line}`);
  assert.match(line, /"x":-?\d+\.\d+(e[+-]?\d+)?,"y":-?\d+\.\d+(e[+-]?\d+)?,/, `locations with a fraction: ${line}`);
  return event;
}

// One line of the diagnostic log: fits its schema and is written compactly with sorted members.
export function checkLogLine(line) {
  const entry = JSON.parse(line);
  checkValid(validateLogLine, entry, 'log line');
  if (!/\d{16,}/.test(line)) assert.equal(line, JSON.stringify(sorted(entry)), `log members out of order: ${line}`);
  return entry;
}

// Pairs request and response lines as quillfern answers them, one each, in order.
export function checkExchange(requests, responses) {
  assert.ok(responses.length <= requests.length, 'more responses than request lines');
  responses.forEach((responseLine, index) => {
    const line = requests[index];
    checkRequestLine(line, responseLine);
    let op;
    if (!isFrameError(responseLine)) op = JSON.parse(line).op;
    checkResponseLine(responseLine, op);
  });
}

// A trace function for the client that keeps every line; check() validates them all.
export function protocolRecorder() {
  const sent = [];
  const received = [];
  return {
    trace: (direction, line) => (direction === 'send' ? sent : received).push(line),
    sent,
    received,
    check() {
      checkExchange(sent, received);
    },
  };
}
