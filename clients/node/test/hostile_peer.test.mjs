// The client and the Dock server against peers that misbehave: lines that are not responses,
// answers that match nothing, a peer that answers nothing, lines that never end, connections
// that never greet. Each fault costs at most the request it answers, never the host process
// (an exception escaping a stream handler would end this test run).
import assert from 'node:assert/strict';
import { once } from 'node:events';
import net from 'node:net';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PassThrough } from 'node:stream';
import { test } from 'node:test';

import { DockServer, MAX_DOCK_LINE_BYTES, MAX_RESPONSE_LINE_BYTES, Quillfern, QuillfernExitedError } from '../dist/index.js';

// A client attached to streams the test plays quillfern on: `sent()` yields each request line.
function fakeQuillfern(options = {}) {
  const input = new PassThrough();
  const output = new PassThrough();
  const traced = [];
  const qf = Quillfern.attach({ input, output, trace: (direction, line) => traced.push([direction, line]), ...options });
  const requests = [];
  let wake;
  input.setEncoding('utf8');
  input.on('data', (text) => {
    for (const line of text.split('\n').filter(Boolean)) requests.push(JSON.parse(line));
    wake?.();
  });
  const sent = async () => {
    while (requests.length === 0) await new Promise((resolve) => (wake = resolve));
    return requests.shift();
  };
  return { qf, output, traced, sent, answer: (line) => output.write(`${line}\n`) };
}

test('a line that is no well-formed response rejects only the request it answers', async () => {
  const malformed = [
    'null',
    '42',
    '"ok"',
    '[]',
    'not json',
    '{"id":1,"ok":false}',
    '{"id":1,"ok":false,"error":"binding_missing"}',
    '{"id":1,"ok":false,"error":{"code":7}}',
    '{"id":1,"ok":false,"error":{"code":"a11y_menu_item_missing","menu":"File"}}',
    '{"id":1,"ok":false,"error":{"code":"activate_ambiguous","candidates":5}}',
    '{"id":1,"ok":true}',
    '{"id":1,"ok":true,"result":null}',
    '{"id":"1","ok":true,"result":{}}',
    '{"id":1,"ok":"yes","result":{}}',
  ];
  for (const line of malformed) {
    const peer = fakeQuillfern();
    const first = peer.qf.cancel();
    const second = peer.qf.pause();
    assert.equal((await peer.sent()).id, 1);
    peer.answer(line);
    await assert.rejects(first, /quillfern answered cancel with a line that is not a response/, line);
    assert.equal((await peer.sent()).id, 2, line);
    peer.answer('{"id":2,"ok":true,"result":{"cancelled":false}}');
    assert.deepEqual(await second, { cancelled: false }, line);
    peer.output.end();
  }
});

test('answers are matched by id: duplicates and extra lines are dropped and traced', async () => {
  const peer = fakeQuillfern();
  const first = peer.qf.cancel();
  await peer.sent();
  peer.answer('{"id":1,"ok":true,"result":{"cancelled":true}}');
  assert.deepEqual(await first, { cancelled: true });

  const second = peer.qf.cancel();
  const third = peer.qf.pause();
  await peer.sent();
  const strays = [
    '{"id":1,"ok":true,"result":{"cancelled":true}}',  // the first answer again
    '{"id":99,"ok":false,"error":{"code":"invalid_state"}}',  // answers nothing ever asked
  ];
  strays.forEach(peer.answer);
  peer.answer('{"id":2,"ok":true,"result":{"cancelled":false}}');
  assert.deepEqual(await second, { cancelled: false });
  await peer.sent();
  peer.answer('{"id":3,"ok":true,"result":{"cancelled":false}}');
  peer.answer('{"id":null,"ok":false,"error":{"code":"invalid_request"}}');  // nothing is waiting
  assert.deepEqual(await third, { cancelled: false });
  await new Promise(setImmediate);
  const dropped = peer.traced.filter(([direction]) => direction === 'drop').map(([, line]) => line);
  assert.deepEqual(dropped, [...strays, '{"id":null,"ok":false,"error":{"code":"invalid_request"}}']);
  peer.output.end();
});

test('close({graceMs}) bounds the whole close, however many requests are queued', async () => {
  // A peer that reads everything and answers nothing, with five requests of 10 s queued.
  const peer = fakeQuillfern();
  const outcomes = Promise.allSettled(Array.from({ length: 5 }, () => peer.qf.cancel()));
  const started = Date.now();
  assert.equal(await peer.qf.close({ graceMs: 300 }), undefined);
  assert.ok(Date.now() - started < 1500, `close took ${Date.now() - started} ms`);
  await assert.rejects(peer.qf.pause(), QuillfernExitedError);
  peer.output.end();
  assert.deepEqual((await outcomes).map((o) => o.reason?.message), [
    'quillfern ended before answering cancel: its output ended',
    ...Array(4).fill('quillfern ended before answering cancel: the host closed the client'),
  ]);
});

test('a line longer than any response ends the client instead of growing without limit', async () => {
  const peer = fakeQuillfern();
  const pending = assert.rejects(peer.qf.cancel(), {
    name: 'QuillfernExitedError',
    message: `quillfern ended before answering cancel: it wrote a line longer than ${MAX_RESPONSE_LINE_BYTES} bytes`,
  });
  await peer.sent();
  const exited = once(peer.qf, 'exit');
  const chunk = Buffer.alloc(1024 * 1024, 0x61);
  for (let written = 0; written <= MAX_RESPONSE_LINE_BYTES; written += chunk.length) {
    if (peer.output.destroyed) break;
    peer.output.write(chunk);
    await new Promise(setImmediate);
  }
  await exited;
  assert.ok(peer.output.destroyed, 'the client stopped reading');
  await pending;
});

test('a child that floods its standard error costs a bounded report', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'flood-'));
  const flood = path.join(dir, 'flood');
  fs.writeFileSync(flood, "#!/bin/sh\nhead -c 4000000 /dev/zero | tr '\\0' x >&2\n", { mode: 0o755 });
  try {
    const qf = await Quillfern.start({ binary: flood });
    const exit = await new Promise((resolve) => qf.once('exit', resolve));
    assert.equal(exit.code, 0);
    assert.equal(exit.stderr, 'x'.repeat(65536));
    const dock = await DockServer.listen({ perchlet: flood, hostId: 'host-6' });
    await assert.rejects(dock.open('x'), (error) => error.message.length < 70000);
    await dock.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the Dock server hangs up on silent, slow and endless connections and still closes', async () => {
  const dock = await DockServer.listen({ perchlet: '/bin/false', hostId: 'host-4', helloTimeoutMs: 300 });
  const silent = net.connect(dock.socketPath);
  await once(silent, 'connect');
  const started = Date.now();
  await once(silent, 'close');
  assert.ok(Date.now() - started >= 250, 'the hello time limit, not at once');

  const endless = net.connect(dock.socketPath);
  endless.on('error', () => {});
  endless.write(Buffer.alloc(MAX_DOCK_LINE_BYTES + 1, 0x61));
  await once(endless, 'close');

  const dock2 = await DockServer.listen({ perchlet: '/bin/false', hostId: 'host-5' });
  const waiting = net.connect(dock2.socketPath);
  await once(waiting, 'connect');
  const closing = Date.now();
  await Promise.all([dock.close(), dock2.close(), once(waiting, 'close')]);
  assert.ok(Date.now() - closing < 2000, 'close did not wait for the connection to speak');
});
