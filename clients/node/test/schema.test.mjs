// The JSON Schemas of docs/schema/ held to the binaries: every line the process tests and the
// demo exchange with the real quillfern fits them, the request schema refuses what the
// decoder refuses (where a schema can say so), the desktop schema agrees with the stand-in's
// loader, and the error codes match the program's enumeration and the protocol guide.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { demoDesktop, scratchDesktop } from './support/desktops.mjs';
import { schemaBlindSpot } from './support/json_scan.mjs';
import { processTestPrograms, quillfernBinary, top } from './support/paths.mjs';
import { withRawQuillfern } from './support/raw_quillfern.mjs';
import {
  checkEventLine,
  checkExchange,
  checkLogLine,
  checkValid,
  isFrameError,
  schemas,
  validateDesktop,
  validateLogLine,
  validateRequest,
  validateResponse,
} from './support/schemas.mjs';

const run = promisify(execFile);

// The complete lines of a byte stream, each without its "\n" (and one "\r" before it for
// requests, as quillfern drops it); null for a line that is not UTF-8.
function lines(bytes, dropCarriageReturn) {
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const parts = [];
  let start = 0;
  for (let end = bytes.indexOf(10); end >= 0; end = bytes.indexOf(10, start)) {
    let line = bytes.subarray(start, end);
    if (dropCarriageReturn && line.at(-1) === 13) line = line.subarray(0, -1);
    try {
      parts.push(decoder.decode(line));
    } catch {
      parts.push(null);
    }
    start = end + 1;
  }
  return parts;
}

test('every request and response line of the process tests fits the schemas', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillfern-transcripts-'));
  try {
    for (const program of processTestPrograms) {
      await run(program, ['--gtest_brief=1'], {
        env: { ...process.env, QF_TEST_TRANSCRIPT_DIR: dir },
        maxBuffer: 16 << 20,
      });
    }
    const transcripts = fs.readdirSync(dir).filter((name) => name.endsWith('.in'));
    assert.ok(transcripts.length > 0, 'the process tests wrote no transcript');
    let checked = 0;
    for (const name of transcripts) {
      const requests = lines(fs.readFileSync(path.join(dir, name)), true);
      const responses = lines(fs.readFileSync(path.join(dir, name.replace(/\.in$/, '.out'))), false);
      // A request line that is not UTF-8 can only be refused; its response is still checked.
      const requestLines = requests.map((line) => line ?? '\u0000not utf-8');
      try {
        checkExchange(requestLines, responses);
      } catch (error) {
        error.message = `${name}: ${error.message}`;
        throw error;
      }
      checked += responses.length;
    }
    assert.ok(checked > 0, 'the transcripts hold no response');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('every request, response and event line of the demo fits the schemas', async () => {
  const { stdout } = await run('bash', [path.join(top, 'demo', 'run.sh'), quillfernBinary], {
    maxBuffer: 16 << 20,
  });
  const requests = [];
  const responses = [];
  const events = [];
  for (const line of stdout.split('\n')) {
    const match = /^ {2}(host {3}->|helper <-) (.*)$/.exec(line) ?? /^ {6}(event) {2}(.*)$/.exec(line);
    if (!match) continue;
    if (match[1] === 'event') events.push(match[2]);
    else (match[1].startsWith('host') ? requests : responses).push(match[2]);
  }
  const demoLines = fs.readdirSync(path.join(top, 'demo'))
    .filter((name) => /^\d\d-.*\.jsonl$/.test(name))
    .flatMap((name) => fs.readFileSync(path.join(top, 'demo', name), 'utf8').split('\n'))
    .filter((line) => line !== '' && !line.startsWith('#'));
  assert.equal(requests.length, demoLines.length, 'every request of the demo was sent');
  assert.equal(responses.length, requests.length, 'one response per request');
  checkExchange(requests, responses);
  assert.ok(events.length >= 10, `the demo posted only ${events.length} events`);
  events.forEach(checkEventLine);
  // The demo shows both error details; the schema must have met them.
  assert.ok(responses.some((line) => line.includes('"menu":{"depth"')), 'a menu detail');
  assert.ok(responses.some((line) => line.includes('"candidates":[')), 'ambiguous candidates');
});

test('the request schema refuses what quillfern refuses and accepts what it decodes', async () => {
  const refused = [
    '{"op":"hello","id":1,"protocol":1,"extra":1}',
    '{"op":"hello","id":1}',
    '{"op":"Hello","id":1,"protocol":1}',
    '{"id":7}',
    '["hello",1,1]',
    '{"op":"open","id":-1}',
    '{"op":"open","id":"1"}',
    '{"op":"hello","id":1,"protocol":4294967296}',
    '{"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":0.5,"y":0.5,"action":{"kind":"scroll","delta_x":3}}',
    '{"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":0.5,"y":0.5,"action":{"kind":"scroll","delta_x":0,"delta_y":32768}}',
    '{"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":0.5,"y":0.5,"action":{"kind":"click","button":"LEFT"}}',
    '{"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":0.5,"y":0.5,"action":{"kind":0,"button":"left"}}',
    '{"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":0.5,"y":0.5,"action":{"kind":"click","button":{"left":null}}}',
    '{"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":"0.5","y":0.5,"action":{"kind":"click","button":"left"}}',
    '{"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":0.5,"y":0.5,"action":{"kind":"click","button":"left","delta_x":1}}',
    '{"op":"a11y_key","id":1,"tree_token":"t","key":"a","modifiers":null}',
    '{"op":"a11y_key","id":1,"tree_token":"t","key":"a","modifiers":["meta"]}',
    '{"op":"a11y_act","id":1,"tree_token":"t","node_ref":1,"action":{"kind":"set_value"}}',
    '{"op":"a11y_act","id":1,"tree_token":"t","node_ref":1,"action":{"kind":"scroll","delta_x":null}}',
    '{"op":"a11y_act","id":1,"tree_token":"t","node_ref":1,"action":{"kind":"scroll","delta_x":1,"value":"x"}}',
    '{"op":"a11y_act","id":1,"tree_token":"t","node_ref":4294967296,"action":{"kind":"press"}}',
    '{"op":"capture_window","id":1,"tree_token":"t","region":[0,0,10]}',
    '{"op":"capture_window","id":1,"tree_token":"t","region":[0,0,10,10,10]}',
    '{"op":"a11y_list_windows","id":1,"pid":-1}',
    '{"op":"a11y_list_windows","id":1,"include_minimized":"yes"}',
    '{"op":"a11y_menu","id":1,"tree_token":"t","path":"File"}',
    '{"op":"frame_bind","id":1,"capture_token":"c","binding_id":"b","image":{"width":1,"height":1,"depth":3},"display":{"x":0,"y":0,"width":1,"height":1},"topology_generation":0}',
    '{"op":"frame_bind","id":1,"capture_token":"c","binding_id":"b","image":{"width":1,"height":1},"display":{"x":-2147483649,"y":0,"width":1,"height":1},"topology_generation":0}',
  ];
  // Refused by quillfern for what no schema sees: the tests elsewhere must not count them.
  const beyondSchema = [
    '{"op":"open","id":1.0}',
    '{"op":"open","id":1e0}',
    '{"op":"open","id":1,"id":2}',
    '\uFEFF{"op":"open","id":1}',
  ];
  const accepted = [
    '{"id":1,"protocol":1,"op":"hello"}',
    '{"op":"open","id":18446744073709551615}',
    '{"op":"open","id":-0}',
    ' {"op":"cancel","id":11}\t',
    '{"op":"a11y_list_windows","id":2,"pid":null,"title":null,"include_minimized":null}',
    '{"op":"a11y_list_windows","id":10,"pid":0}',
    '{"op":"a11y_act","id":3,"tree_token":"t","node_ref":0,"action":{"kind":"press","value":"x","anything":[1]}}',
    '{"op":"a11y_act","id":4,"tree_token":"t","node_ref":0,"action":{"kind":"scroll"}}',
    '{"op":"act","id":5,"binding_id":"b","topology_generation":0,"x":1,"y":0,"action":{"kind":"scroll","delta_x":-32768,"delta_y":32767}}',
    '{"op":"a11y_key","id":6,"tree_token":"t","key":"a"}',
    '{"op":"capture_window","id":7,"tree_token":"t","region":[-2147483648,0,10,2147483647],"max_edge":null}',
    '{"op":"a11y_snapshot","id":8,"expect_window_id":null,"max_nodes":0,"max_depth":4294967295,"include_static":false}',
    '{"op":"a11y_activate","id":9,"window_id":"w","unique":null,"pid":null,"title":null}',
  ];
  await withRawQuillfern({}, async (exchange) => {
    for (const line of refused) {
      assert.equal(await exchange(line), '{"id":null,"ok":false,"error":{"code":"invalid_request"}}', line);
      assert.equal(schemaBlindSpot(line), null, line);
      assert.ok(!validateRequest(JSON.parse(line)), `the schema accepts ${line}`);
    }
    for (const line of beyondSchema) {
      assert.ok(isFrameError(await exchange(line)), line);
      assert.notEqual(schemaBlindSpot(line), null, line);
    }
    for (const line of accepted) {
      const response = await exchange(line);
      assert.ok(!isFrameError(response), `quillfern refused ${line}: ${response}`);
      checkValid(validateRequest, JSON.parse(line), line);
    }
  });
});

test('the response schema refuses lines quillfern never writes', () => {
  const never = [
    { id: 1, ok: true, result: { committed: false } },
    { id: 1, ok: true, result: { cancelled: true, extra: 1 } },
    { id: 1, ok: false, error: { code: 'x11_unavailable' } },
    { id: 1, ok: false, error: { code: 'host_denied', menu: { depth: 0, siblings: [] } } },
    { id: 1, ok: false, error: { code: 'activate_ambiguous', candidates: [] } },
    { id: 1, ok: false, error: { code: 'invalid_state' }, result: {} },
    { id: 5, ok: false, error: { code: 'frame_too_large', note: 'x' } },
    { id: null, ok: false, error: { code: 'host_denied' } },
    { id: -1, ok: true, result: {} },
  ];
  for (const response of never) assert.ok(!validateResponse(response), JSON.stringify(response));
});

test('the error codes are the enumeration of the program and of the protocol guide', () => {
  const source = fs.readFileSync(path.join(top, 'helper', 'src', 'protocol', 'error_code.cpp'), 'utf8');
  const table = /kWireStrings = \{([\s\S]*?)\};/.exec(source);
  assert.ok(table, 'the wire string table of error_code.cpp');
  const program = [...table[1].matchAll(/"([a-z0-9_]+)"/g)].map((m) => m[1]);
  const sent = schemas.response.$defs.error_code.enum;
  const reserved = schemas.response.$defs.reserved_error_code.enum;
  assert.deepEqual([...sent, ...reserved].sort(), [...program].sort(),
    'every code of error_code.cpp is in the schema, as sent or as reserved');

  const guide = fs.readFileSync(path.join(top, 'docs', 'protocol.md'), 'utf8');
  const section = guide.slice(guide.indexOf('## Error codes'));
  const [sentText, reservedText] = section.split('\nThe codes ');
  const codes = (text) => [...text.matchAll(/`([a-z0-9_]+)`/g)].map((m) => m[1]);
  assert.deepEqual(codes(sentText).filter((c) => c !== 'menu' && c !== 'candidates' && c !== 'truncated'), sent);
  assert.deepEqual(codes(reservedText), reserved);
});

test('the desktop schema agrees with the stand-in loader', async () => {
  checkValid(validateDesktop, demoDesktop(), 'the demo desktop');
  const guide = fs.readFileSync(path.join(top, 'docs', 'standin-desktop.md'), 'utf8');
  const examples = [...guide.matchAll(/```json\n([\s\S]*?)```/g)].map((m) => JSON.parse(m[1]));
  assert.ok(examples.length >= 2);
  examples.forEach((desktop, i) => checkValid(validateDesktop, desktop, `example desktop ${i + 1}`));
  const eventExamples = guide.split('\n').filter((line) => line.startsWith('{"seq":'));
  assert.ok(eventExamples.length >= 5);
  eventExamples.forEach(checkEventLine);

  // Each case is written with "trusted": false over a trusted desktop: a file the loader
  // refuses leaves the trusted desktop in place, one it loads makes the probe refuse.
  const refused = [
    { colour: 'blue' },
    { displays: [{ id: 1, x: 0, y: 0, width: 10 }] },
    { windows: [{ number: -1, pid: 1, x: 0, y: 0, width: 1, height: 1 }] },
    { apps: [{ pid: 1, windows: [{ number: 1, element: { role: 'AXWindow', frame_as: 'none' } }] }] },
    { apps: [{ pid: 1, menu_bar: { attributes: { AXChildren: 'x' } } }] },
    { apps: [{ pid: 1, menu_bar: { errors: { AXPress: 0 } } }] },
    { apps: [{ pid: 1, menu_bar: { value: { attributed: 'a', extra: 1 } } }] },
    { apps: [{ pid: 1, menu_bar: { frame: [0, 0, 1] } }] },
    { session: { locked: 'yes' } },
    { pointer: { x: 1 } },
    { faults: { disk: true } },
    { clock_advance_ms: -5 },
    { processes: [{ pid: 7, ppid: 1, start_us: 1, other_user: 'yes' }] },
    { apps: [{ pid: 1, enhanced_user_interface: 1 }] },
    { faults: { process_sysctl: null } },
  ];
  const accepted = [
    {},
    { session: null },
    { session: { locked: 0.5 } },
    {
      apps: [{
        pid: 1, menu_bar: null, focused_window: null,
        windows: [{ number: 1, element: { value: { attributed: 'x' }, mark: null, frame: [0, 0, 1.5, 1], frame_as: 'position_size', attributes: { AXHelp: 3 } } }],
      }],
    },
    {
      processes: [{ pid: 7, ppid: 1, start_us: 1, other_user: true }],
      apps: [{ pid: 7, frontmost: false, manual_accessibility: false, enhanced_user_interface: true }],
      faults: { process_sysctl: true },
    },
  ];
  const scratch = scratchDesktop();
  try {
    await withRawQuillfern(scratch.env, async (exchange) => {
      let id = 0;
      const probe = async () => JSON.parse(await exchange(`{"op":"a11y_probe","id":${++id}}`));
      for (const [cases, loads] of [[refused, false], [accepted, true]]) {
        for (const change of cases) {
          scratch.write({ trusted: true });
          assert.equal((await probe()).ok, true);
          const desktop = { trusted: false, ...change };
          fs.writeFileSync(path.join(scratch.dir, 'next.json'), JSON.stringify(desktop));
          fs.renameSync(path.join(scratch.dir, 'next.json'), scratch.file);
          const response = await probe();
          assert.equal(response.ok, !loads, `the stand-in ${loads ? 'refused' : 'loaded'} ${JSON.stringify(desktop)}`);
          assert.equal(validateDesktop(desktop), loads, `the schema ${loads ? 'refuses' : 'accepts'} ${JSON.stringify(desktop)}`);
        }
      }
    });
  } finally {
    scratch.remove();
  }
});

test('the log lines of the host kit guide fit the log schema, which refuses text members', () => {
  const guide = fs.readFileSync(path.join(top, 'docs', 'host-kit.md'), 'utf8');
  const section = guide.slice(guide.indexOf('## Reading the diagnostic log'));
  const examples = [...section.matchAll(/```json\n([\s\S]*?)```/g)].flatMap((m) => m[1].split('\n').filter(Boolean));
  assert.ok(examples.length > 0, 'the guide shows a log line');
  examples.forEach(checkLogLine);
  const refusal = JSON.parse(examples[0]);
  const never = [
    { ...refusal, refusal: { ...refusal.refusal, window_title: 'Inbox' } },
    { ...refusal, refusal: { ...refusal.refusal, foreground_after: { pid: 700, window: 51, title: 'Inbox' } } },
    { ...refusal, text: 'typed' },
    { ...refusal, op: null },
    { event: 'start', time: refusal.time, version: '0.1.0', host_pid: 500, pid: 9, argv: ['x'] },
  ];
  for (const line of never) assert.ok(!validateLogLine(line), JSON.stringify(line));
});

test('the README session fits the schemas', () => {
  const readme = fs.readFileSync(path.join(top, 'README.md'), 'utf8');
  const block = /## The protocol at a glance[\s\S]*?```\n([\s\S]*?)```/.exec(readme)[1];
  const shown = block.split('\n').filter(Boolean);
  const requests = shown.filter((line) => line.startsWith('{"op"'));
  const responses = shown.filter((line) => !line.startsWith('{"op"'));
  checkExchange(requests, responses);
});
