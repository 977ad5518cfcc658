// The Quillfern client against the real quillfern binary and the stand-in desktop: a whole
// session, refusals with their codes and details, the order of queued requests, a request
// that outlives its time limit, the process dying under a request, and close() killing a
// process that no longer answers. Every line exchanged is checked against the schemas.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { Quillfern, QuillfernError, QuillfernExitedError, QuillfernTimeoutError } from '../dist/index.js';
import { demoDesktop, scratchDesktop } from './support/desktops.mjs';
import { quillfernBinary } from './support/paths.mjs';
import { checkEventLine, checkLogLine, protocolRecorder } from './support/schemas.mjs';

// The demo desktop's host is pid 500; the tests act as that host.
const DEMO_HOST = 500;

// The demo desktop and an application (pid 800) whose only window is minimized and refuses to
// come back (its AXMinimized cannot be written): asked to raise it, quillfern waits its full
// 4.5 s for the window to come forward.
function desktopWithAStuckWindow() {
  const desktop = demoDesktop();
  desktop.processes.push({ pid: 800, ppid: 1, start_us: 1700000300000000 });
  desktop.windows.push({ number: 61, pid: 800, layer: 0, x: 10, y: 10, width: 300, height: 200, on_screen: false });
  desktop.apps.push({
    pid: 800,
    title: 'Stuck',
    windows: [{
      number: 61,
      element: { role: 'AXWindow', title: 'Stuck', frame: [10, 10, 300, 200], minimized: true, settable: [] },
    }],
  });
  return desktop;
}

async function startDemo(recorder, env = {}) {
  return Quillfern.start({
    binary: quillfernBinary,
    hostPid: DEMO_HOST,
    env: { ...process.env, ...env },
    trace: recorder.trace,
  });
}

function findNode(node, match) {
  if (match(node)) return node;
  for (const child of node.children ?? []) {
    const found = findNode(child, match);
    if (found) return found;
  }
  return undefined;
}

test('a whole session: pointer, accessibility and windows', async () => {
  const recorder = protocolRecorder();
  const scratch = scratchDesktop();
  const qf = await startDemo(recorder, { QUILLFERN_STANDIN_EVENTS: scratch.events });
  try {
    const hello = await qf.hello();
    assert.equal(hello.protocol_name, 'quillfern.v1');
    assert.deepEqual(await qf.a11yProbe(), {});
    await qf.open();

    const { capture_token, snapshot } = await qf.captureBegin();
    assert.deepEqual(snapshot.foreground, { pid: 600, window: 41 });
    const display = snapshot.topology.monitors[0];
    await qf.frameBind({
      capture_token,
      binding_id: 'shot',
      image: { width: display.width * 2, height: display.height * 2 },
      display,
      topology_generation: 0,
    });
    assert.deepEqual(
      await qf.act({ binding_id: 'shot', topology_generation: 0, x: 0.5, y: 0.5, action: { kind: 'click', button: 'left' } }),
      { committed: true },
    );

    const { tree, tree_token } = await qf.a11ySnapshot();
    assert.equal(tree.app_name, 'Notes');
    const field = findNode(tree.root, (node) => node.role === 'AXTextField');
    const read = await qf.a11yRead({ tree_token, node_ref: field.ref });
    assert.equal(read.node_ref, field.ref);
    assert.match(read.text, /Shopping list/);
    await assert.rejects(qf.captureWindow({ tree_token }), { name: 'QuillfernError', code: 'unsupported' });
    assert.deepEqual(await qf.a11yType({ tree_token, text: 'Milk\n' }), { committed: true });

    const { windows } = await qf.a11yListWindows({ include_minimized: true });
    const drafts = windows.find((row) => row.title === 'Drafts');
    assert.equal(drafts.minimized, true);
    const raised = await qf.a11yActivate({ window_id: drafts.window_id });
    assert.equal(raised.window_id, drafts.window_id);
    assert.equal(raised.pid, 700);
    assert.deepEqual(await qf.cancel(), { cancelled: false });

    const exit = await qf.close();
    assert.deepEqual(exit, { code: 0, signal: null, stderr: '' });
    recorder.check();
    const events = scratch.eventLines();
    assert.ok(events.length >= 4, 'the click and the typing posted events');
    events.forEach(checkEventLine);
  } finally {
    await qf.close();
    scratch.remove();
  }
});

test('the diagnostic log says why a click was refused, and nothing the user typed or saw', async () => {
  const SECRET_TITLE = 'Payroll 7c1f secret';
  const SECRET_TEXT = 'hunter2-9d4e';
  const desktop = demoDesktop();
  const notes = desktop.apps.find((app) => app.pid === 600);
  notes.windows[0].element.title = SECRET_TITLE;
  // An application that never answers: a listing waits for it and goes on without it.
  desktop.processes.push({ pid: 800, ppid: 1, start_us: 1700000300000000 });
  desktop.windows.push({ number: 61, pid: 800, layer: 0, x: 10, y: 10, width: 300, height: 200 });
  desktop.apps.push({ pid: 800, title: 'Frozen', timeout: true,
    windows: [{ number: 61, element: { role: 'AXWindow', title: 'Frozen', frame: [10, 10, 300, 200] } }] });
  const scratch = scratchDesktop();
  scratch.write(desktop);
  const logFile = path.join(scratch.dir, 'quillfern.log');
  const recorder = protocolRecorder();
  const qf = await Quillfern.start({
    binary: quillfernBinary, hostPid: DEMO_HOST, env: { ...process.env, ...scratch.env }, logFile, trace: recorder.trace,
  });
  try {
    await qf.hello();
    await qf.open();
    const { tree, tree_token } = await qf.a11ySnapshot();
    assert.equal(tree.window_title, SECRET_TITLE, 'the snapshot read the secret title');
    const field = findNode(tree.root, (node) => node.role === 'AXTextField');
    await qf.a11yRead({ tree_token, node_ref: field.ref });
    assert.deepEqual(await qf.a11yType({ tree_token, text: SECRET_TEXT }), { committed: true });
    const { windows } = await qf.a11yListWindows({});
    assert.ok(windows.some((row) => row.title === SECRET_TITLE));

    const { capture_token, snapshot } = await qf.captureBegin();
    const display = snapshot.topology.monitors[0];
    await qf.frameBind({ capture_token, binding_id: 'shot', image: { width: display.width, height: display.height }, display, topology_generation: 0 });
    // Mail comes forward between the screenshot and the click.
    const [mail] = desktop.windows.splice(desktop.windows.findIndex((w) => w.number === 51), 1);
    desktop.windows.splice(1, 0, mail);
    scratch.write(desktop);
    await assert.rejects(
      qf.act({ binding_id: 'shot', topology_generation: 0, x: 0.5, y: 0.5, action: { kind: 'click', button: 'left' } }),
      { code: 'foreground_changed' },
    );
    assert.deepEqual(await qf.close(), { code: 0, signal: null, stderr: '' });
    recorder.check();
  } finally {
    await qf.close();
  }
  try {
    const text = fs.readFileSync(logFile, 'utf8');
    assert.equal((fs.statSync(logFile).mode & 0o777), 0o600);
    for (const secret of [SECRET_TITLE, SECRET_TEXT, 'hunter2', 'Payroll', 'Shopping list', 'Frozen']) {
      assert.ok(!text.includes(secret), `the log holds "${secret}"`);
    }
    const entries = text.split('\n').filter(Boolean).map(checkLogLine);
    assert.deepEqual(entries.map((e) => e.op ?? e.event),
      ['start', 'hello', 'open', 'a11y_snapshot', 'a11y_read', 'a11y_type', 'a11y_list_windows',
        'capture_begin', 'frame_bind', 'act', 'close', 'exit']);
    const byOp = Object.fromEntries(entries.filter((e) => e.op).map((e) => [e.op, e]));
    assert.ok(byOp.a11y_snapshot.round_trips > 0);
    assert.ok(byOp.a11y_type.events_posted >= 2);
    const frozen = byOp.a11y_list_windows.stalled_apps.find((app) => app.pid === 800);
    assert.ok(frozen && frozen.timeouts >= 1, JSON.stringify(byOp.a11y_list_windows));
    assert.deepEqual(byOp.act.refusal, {
      check: 'desktop', code: 'foreground_changed',
      foreground_before: { pid: 600, window: 41 }, foreground_after: { pid: 700, window: 51 },
    });
    assert.equal(byOp.act.outcome, 'foreground_changed');
    assert.equal(byOp.act.events_posted, 0);
    assert.equal(entries.at(-1).end, 'closed');
  } finally {
    scratch.remove();
  }
});

test('refusals carry their code and the details of the two codes that have them', async () => {
  const recorder = protocolRecorder();
  const qf = await startDemo(recorder);
  try {
    await assert.rejects(qf.open(), (error) => {
      assert.ok(error instanceof QuillfernError);
      assert.equal(error.code, 'invalid_state');
      assert.equal(error.op, 'open');
      assert.equal(error.id, 1);
      return true;
    });
    await qf.hello();
    await qf.open();
    await assert.rejects(
      qf.act({ binding_id: 'none', topology_generation: 0, x: 0.5, y: 0.5, action: { kind: 'click', button: 'left' } }),
      { code: 'binding_missing' },
    );
    // A value no typed caller could send: quillfern cannot read the line, so the id is null.
    await assert.rejects(qf.request('a11y_snapshot', { max_nodes: -1 }), { code: 'invalid_request', id: null });

    const { tree_token } = await qf.a11ySnapshot();
    await assert.rejects(qf.a11yMenu({ tree_token, path: ['File', 'Open'] }), (error) => {
      assert.equal(error.code, 'a11y_menu_item_missing');
      assert.equal(error.menu.depth, 1);
      assert.ok(error.menu.siblings.includes('New Note'), error.menu.siblings.join(', '));
      return true;
    });

    let ambiguous;
    await assert.rejects(qf.a11yActivate({ unique: true, title: 'mail' }), (error) => {
      assert.equal(error.code, 'activate_ambiguous');
      assert.equal(error.truncated, false);
      assert.equal(error.candidates.length, 2);
      ambiguous = error;
      return true;
    });
    const chosen = await qf.a11yActivate({ window_id: ambiguous.candidates[0].window_id });
    assert.equal(chosen.window_id, ambiguous.candidates[0].window_id);
    await assert.rejects(qf.a11yActivate({ title: 'Calendar' }), { code: 'activate_not_found' });
    recorder.check();
  } finally {
    await qf.close();
  }
});

test('requests are written one at a time, in the order they were made', async () => {
  const recorder = protocolRecorder();
  const order = [];
  const trace = (direction, line) => {
    order.push(direction);
    recorder.trace(direction, line);
  };
  // Attached to a process the test started itself, as a host with its own launcher would.
  const child = spawn(quillfernBinary, ['--host-pid', String(DEMO_HOST)], { stdio: ['pipe', 'pipe', 'inherit'] });
  const qf = Quillfern.attach({ input: child.stdin, output: child.stdout, trace });
  const results = await Promise.allSettled([
    qf.hello(),
    qf.open(),
    qf.captureBegin(),
    qf.cancel(),
    qf.pause(),
    qf.a11yListWindows({ pid: 0 }),
  ]);
  assert.deepEqual(results.map((r) => r.status), ['fulfilled', 'fulfilled', 'fulfilled', 'fulfilled', 'fulfilled', 'rejected']);
  assert.equal(results[3].value.cancelled, true, 'cancel dropped the capture made just before');
  assert.equal(results[4].value.cancelled, false);
  assert.equal(results[5].reason.code, 'invalid_request');
  assert.equal(results[5].reason.id, 6, 'a refused query keeps its id');
  assert.deepEqual(order, Array(6).fill(['send', 'receive']).flat());
  assert.deepEqual(recorder.sent.map((line) => JSON.parse(line).id), [1, 2, 3, 4, 5, 6]);
  assert.equal(await qf.close(), undefined);
  await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
  assert.equal(child.exitCode, 0);
  recorder.check();
});

test('a request past its time limit is rejected and its late answer does not confuse the next', async () => {
  const recorder = protocolRecorder();
  const scratch = scratchDesktop();
  scratch.write(desktopWithAStuckWindow());
  const qf = await startDemo(recorder, scratch.env);
  try {
    await qf.hello();
    await qf.open();
    const started = Date.now();
    const stuck = qf.a11yActivate({ pid: 800 }, { timeoutMs: 300 });
    const next = qf.cancel();
    await assert.rejects(stuck, (error) => {
      assert.ok(error instanceof QuillfernTimeoutError);
      assert.equal(error.op, 'a11y_activate');
      return true;
    });
    assert.ok(Date.now() - started < 4000, 'the time limit ended the wait, not the answer');
    // The timed-out request is followed at once by a cancel of the client's own, ahead of the
    // one queued; quillfern answers the activation (activate_failed after its wait), then both.
    assert.deepEqual(await next, { cancelled: false });
    assert.deepEqual(recorder.sent.map((line) => JSON.parse(line).op), ['hello', 'open', 'a11y_activate', 'cancel', 'cancel']);
    assert.equal(recorder.received.length, 5);
    assert.match(recorder.received[2], /"activate_failed"/);
    recorder.check();
  } finally {
    await qf.close();
    scratch.remove();
  }
});

test('an aborted request rejects with the abort\'s reason; one already written is followed by cancel', async () => {
  const recorder = protocolRecorder();
  const scratch = scratchDesktop();
  scratch.write(desktopWithAStuckWindow());
  const qf = await startDemo(recorder, scratch.env);
  try {
    await qf.hello();
    await qf.open();
    const written = new AbortController();
    const queued = new AbortController();
    const stuck = qf.a11yActivate({ pid: 800 }, { signal: written.signal });
    const never = qf.a11yListWindows({}, { signal: queued.signal });
    const after = qf.pause();
    queued.abort(new Error('not wanted'));
    await assert.rejects(never, /not wanted/);
    setTimeout(() => written.abort(new Error('the user cancelled')), 100);
    await assert.rejects(stuck, /the user cancelled/);
    await assert.rejects(qf.hello({ protocol: 1 }, { signal: AbortSignal.abort(new Error('already')) }), /already/);
    assert.deepEqual(await after, { cancelled: false });
    // The list was never sent; the cancel went out right after the activation it follows.
    assert.deepEqual(recorder.sent.map((line) => JSON.parse(line).op), ['hello', 'open', 'a11y_activate', 'cancel', 'pause']);
    recorder.check();
  } finally {
    await qf.close();
    scratch.remove();
  }
});

// Typing into Notes' window, by a client whose requests have `timeoutMs`.
async function startTyping(scratch, text, timeoutMs = 10000) {
  scratch.write(demoDesktop());
  const qf = await Quillfern.start({ binary: quillfernBinary, hostPid: DEMO_HOST, env: { ...process.env, ...scratch.env }, timeoutMs });
  await qf.hello();
  await qf.open();
  const { tree_token } = await qf.a11ySnapshot();
  return { qf, typing: qf.a11yType({ tree_token, text }) };
}
const keyEvents = (scratch) => scratch.eventLines().map((line) => JSON.parse(line)).filter((e) => e.type === 10 || e.type === 11);

test('a11y_type has the time its text takes at the key pacing, beyond the client\'s limit', async () => {
  const scratch = scratchDesktop();
  // 1000 characters: 125 runs of eight, about 3 s, for a client that allows 1 s a request.
  const { qf, typing } = await startTyping(scratch, 'b'.repeat(1000), 1000);
  try {
    const started = Date.now();
    assert.deepEqual(await typing, { committed: true });
    assert.ok(Date.now() - started > 2000, 'the text took its time');
  } finally {
    await qf.close();
    scratch.remove();
  }
});

test('close() while quillfern types stops it at once with SIGTERM, leaving no key down', async () => {
  const scratch = scratchDesktop();
  const { qf, typing } = await startTyping(scratch, 'c'.repeat(4096));
  try {
    typing.catch(() => undefined);
    while (keyEvents(scratch).length < 4) await new Promise((resolve) => setTimeout(resolve, 10));
    const started = Date.now();
    assert.deepEqual(await qf.close({ graceMs: 3000 }), { code: 0, signal: null, stderr: '' });
    assert.ok(Date.now() - started < 1000, `close took ${Date.now() - started} ms`);
    await assert.rejects(typing, QuillfernExitedError);
    const keys = keyEvents(scratch);
    assert.equal(keys.filter((e) => e.type === 10).length, keys.filter((e) => e.type === 11).length);
    assert.ok(keys.length < 1024, 'typing stopped before its end');
  } finally {
    scratch.remove();
  }
});

test('the process dying rejects what is pending and what comes after, and is reported', async () => {
  const recorder = protocolRecorder();
  const scratch = scratchDesktop();
  scratch.write(desktopWithAStuckWindow());
  const qf = await startDemo(recorder, scratch.env);
  try {
    await qf.hello();
    await qf.open();
    const exited = new Promise((resolve) => qf.once('exit', resolve));
    const pending = qf.a11yActivate({ pid: 800 });
    const queued = qf.cancel();
    setTimeout(() => process.kill(qf.pid, 'SIGKILL'), 200);
    await assert.rejects(pending, QuillfernExitedError);
    await assert.rejects(queued, QuillfernExitedError);
    assert.deepEqual(await exited, { code: null, signal: 'SIGKILL', stderr: '' });
    await assert.rejects(qf.hello(), /quillfern ended before answering hello: it was ended by SIGKILL/);
    assert.deepEqual(await qf.close(), { code: null, signal: 'SIGKILL', stderr: '' });
    recorder.check();
  } finally {
    scratch.remove();
  }
});

test('close() kills a process that does not end within the grace period', async () => {
  const qf = await startDemo(protocolRecorder());
  await qf.hello();
  process.kill(qf.pid, 'SIGSTOP');  // answers nothing and never sees the end of its input
  const started = Date.now();
  const exit = await qf.close({ graceMs: 300 });
  assert.equal(exit.signal, 'SIGKILL');
  assert.ok(Date.now() - started < 5000);
});

test('a binary that cannot be started rejects start()', async () => {
  await assert.rejects(Quillfern.start({ binary: '/nonexistent/quillfern' }), { code: 'ENOENT' });
});
