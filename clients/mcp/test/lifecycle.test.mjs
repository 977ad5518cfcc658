// How the server starts and stops: a cancelled call stops acting, every way out ends quillfern
// without leaving a key down, a client that stops reading ends it cleanly, and a configuration
// that cannot work is said at start or once, not retried for ever.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { demoDesktop } from '../../node/test/support/desktops.mjs';
import { connect, events, ok, refused, scratch, serverEnvironment, serverMain, sleep, textOf, treeId } from './support/server.mjs';

const LONG_TEXT = 'a'.repeat(4096);  // about 13 s of typing at the key pacing
const keyEvents = (desk) => events(desk).filter((event) => event.type === 10 || event.type === 11);

function helperPid(serverPid) {
  return Number(execFileSync('pgrep', ['-P', String(serverPid)], { encoding: 'utf8' }).trim().split('\n')[0]);
}
function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}
async function until(condition, ms = 3000) {
  const deadline = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > deadline) return false;
    await sleep(20);
  }
  return true;
}

// Typing has begun and then stopped for good, every key that went down came up.
async function assertTypingStopped(desk) {
  await sleep(300);
  const settled = keyEvents(desk).length;
  assert.ok(settled > 0, 'typing had begun');
  assert.ok(settled < 2 * 512, 'typing did not run to its end');
  await sleep(700);
  const after = keyEvents(desk);
  assert.equal(after.length, settled, 'nothing was typed after the stop');
  assert.equal(after.filter((e) => e.type === 10).length, after.filter((e) => e.type === 11).length, 'a key was left down');
}

test('a cancelled type_text stops typing, and the next call works with a new helper', async () => {
  const { call, transport, scratch: desk, close } = await connect(demoDesktop());
  try {
    const tree = treeId(await call('snapshot'));
    const helper = helperPid(transport.pid);
    const controller = new AbortController();
    const typing = call('type_text', { tree_id: tree, text: LONG_TEXT }, { signal: controller.signal });
    await until(() => keyEvents(desk).length > 4);
    controller.abort();
    await assert.rejects(typing);
    assert.ok(await until(() => !alive(helper), 5000), 'the helper was stopped');
    await assertTypingStopped(desk);
    assert.match(textOf(ok(await call('snapshot'))), /tree_id: /);
  } finally {
    await close();
  }
});

for (const how of ['SIGTERM', 'SIGINT', 'stdin closed']) {
  test(`${how} while typing: the server ends quillfern first, leaving no key down`, async () => {
    const { call, transport, scratch: desk, close } = await connect(demoDesktop());
    try {
      const tree = treeId(await call('snapshot'));
      const server = transport.pid;
      const helper = helperPid(server);
      call('type_text', { tree_id: tree, text: LONG_TEXT }).catch(() => undefined);
      await until(() => keyEvents(desk).length > 4);
      if (how === 'stdin closed') transport._process.stdin.end();
      else process.kill(server, how);
      assert.ok(await until(() => !alive(server) && !alive(helper), 5000), 'the server and quillfern ended');
      await assertTypingStopped(desk);
    } finally {
      await close();
    }
  });
}

test('a client that stops reading ends the server cleanly, quillfern with it', async () => {
  const desk = scratch();
  desk.write(demoDesktop());
  const server = spawn(process.execPath, [serverMain], { env: serverEnvironment(desk), stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  server.stderr.on('data', (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  const send = (message) => server.stdin.write(`${JSON.stringify({ jsonrpc: '2.0', ...message })}\n`);
  send({ id: 1, method: 'initialize', params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 't', version: '1' } } });
  await new Promise((resolve) => server.stdout.once('data', resolve));
  await until(() => { try { return helperPid(server.pid) > 0; } catch { return false; } });
  const helper = helperPid(server.pid);
  server.stdout.destroy();  // the client reads no more: the server's next write meets EPIPE
  send({ method: 'notifications/initialized' });
  for (let id = 2; id < 6; ++id) send({ id, method: 'tools/call', params: { name: 'screenshot', arguments: {} } });
  assert.deepEqual(await ended, { code: 0, signal: null });
  assert.equal(stderr, '');
  assert.ok(await until(() => !alive(helper)), 'quillfern ended');
});

// What quillfern itself would refuse is refused at start.
for (const value of ['1', '0', '4294967296', '9007199254740991', '12ab', '-5']) {
  test(`QUILLFERN_HOST_PID ${value} is refused at start`, async () => {
    const desk = scratch();
    desk.write(demoDesktop());
    const server = spawn(process.execPath, [serverMain], {
      env: serverEnvironment(desk, { QUILLFERN_HOST_PID: value }), stdio: ['pipe', 'pipe', 'pipe'],
    });
    let stderr = '';
    server.stderr.on('data', (chunk) => (stderr += chunk));
    const code = await new Promise((resolve) => server.on('exit', resolve));
    assert.equal(code, 1);
    assert.match(stderr, /QUILLFERN_HOST_PID must be an integer from 2 to 4294967295/);
  });
}

// Outside the stand-in, quillfern guards only the host's side: a host pid off the server's
// own line would leave the agent application unprotected.
test('outside the stand-in, a host pid that is not the server or an ancestor is refused at start', async (t) => {
  const stranger = spawn('sleep', ['30']);
  t.after(() => stranger.kill());
  const env = { QUILLFERN_STANDIN_DESKTOP: undefined, QUILLFERN_STANDIN_EVENTS: undefined };
  const desk = scratch();
  const refusedStart = spawn(process.execPath, [serverMain], {
    env: serverEnvironment(desk, { ...env, QUILLFERN_HOST_PID: String(stranger.pid) }), stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  refusedStart.stderr.on('data', (chunk) => (stderr += chunk));
  assert.equal(await new Promise((resolve) => refusedStart.on('exit', resolve)), 1);
  assert.match(stderr, new RegExp(`QUILLFERN_HOST_PID ${stranger.pid} is neither this server nor one of its ancestors`));

  // The test process started the server: an ancestor, as the agent application would be.
  const { client, close } = await connect(demoDesktop(), { ...env, QUILLFERN_HOST_PID: String(process.pid) });
  try {
    assert.ok((await client.listTools()).tools.length > 0);
  } finally {
    await close();
  }
});

test('a quillfern that ends as it starts is one cause, said on every call and not retried', async () => {
  const dir = scratch('quillfern-mcp-binary-');
  const starts = path.join(dir.dir, 'starts');
  const binary = path.join(dir.dir, 'quillfern');
  fs.writeFileSync(binary, `#!/bin/sh\necho "$@" >> ${JSON.stringify(starts)}\n`, { mode: 0o755 });
  const { call, close } = await connect(demoDesktop(), { QUILLFERN_BINARY: binary });
  try {
    for (const name of ['screenshot', 'snapshot', 'list_windows']) {
      const text = refused(await call(name), 'helper_unusable');
      assert.match(text, /quillfern ended as soon as it started \(QUILLFERN_HOST_PID=500/, name);
    }
    assert.equal(fs.readFileSync(starts, 'utf8').split('\n').filter(Boolean).length, 1);
  } finally {
    await close();
  }
});
