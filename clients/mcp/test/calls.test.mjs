// How the server takes the model's calls: at once and in any order, with ids that die with
// the helper they came from, with points anywhere inside the image, and with arguments that do
// not fit answered as refusals the model can correct.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';

import { demoDesktop } from '../../node/test/support/desktops.mjs';
import { connect, events, ok, refOf, refused, SAVE, screenshotId, sleep, textOf, treeId } from './support/server.mjs';

const clicks = (desk) => events(desk).filter((event) => event.type === 1);

test('calls made at once are taken in order, none spoiling another', async () => {
  const { call, scratch, close } = await connect(demoDesktop());
  try {
    const [first, second, tree, windows] = await Promise.all([
      call('screenshot'), call('screenshot'), call('snapshot'), call('list_windows'),
    ]);
    for (const result of [first, second, tree, windows]) ok(result);
    // In order: the later screenshot replaced the earlier, the snapshot replaced both.
    refused(await call('click', { screenshot_id: screenshotId(first), x: 650, y: 134 }), 'binding_missing');
    const [clicked, typed] = await Promise.all([
      call('click', { screenshot_id: screenshotId(second), x: 650, y: 134 }),
      call('read_text', { tree_id: treeId(tree) }),
    ]);
    refused(clicked, 'binding_missing');
    ok(typed);
    const [shot, again] = await Promise.all([call('screenshot'), call('list_windows')]);
    ok(again);
    ok(await call('click', { screenshot_id: screenshotId(shot), x: 650, y: 134 }));
    assert.equal(clicks(scratch).length, 1);
  } finally {
    await close();
  }
});

// Every point of a pixel is that pixel; the image's far edges are outside.
test('a point anywhere in [0, width) x [0, height) is in the image, the edges are not', async () => {
  const desktop = demoDesktop();
  // Notes covers the whole display, so every point of it may be clicked.
  Object.assign(desktop.windows.find((w) => w.number === 41), { x: 0, y: 0, width: 1440, height: 900 });
  desktop.windows = desktop.windows.filter((w) => w.number === 41);
  const { call, scratch, close } = await connect(desktop);
  try {
    for (const { x, y, at } of [
      { x: 1439.6, y: 899.9, at: [1439, 899] },
      { x: 0, y: 0, at: [0, 0] },
      { x: 719.99, y: 0.5, at: [719, 0] },
    ]) {
      ok(await call('click', { screenshot_id: screenshotId(await call('screenshot')), x, y }));
      const down = clicks(scratch).at(-1);
      assert.deepEqual([down.x, down.y], at, `${x},${y}`);
    }
    for (const [x, y] of [[1440, 10], [10, 900]]) {
      refused(await call('click', { screenshot_id: screenshotId(await call('screenshot')), x, y }), 'coordinate_invalid');
    }
    assert.equal(clicks(scratch).length, 3);
  } finally {
    await close();
  }
});

test('arguments that do not fit the schema, and unknown tools, are refusals the model can correct', async () => {
  const { call, scratch, close } = await connect(demoDesktop());
  try {
    for (const [name, args] of [
      ['click', { screenshot_id: 'shot-1', x: -1, y: 5 }],
      ['click', { screenshot_id: 'shot-1', x: 5 }],
      ['click', { screenshot_id: 'shot-1', x: 5, y: 5, count: 4 }],
      ['scroll', { screenshot_id: 'shot-1', x: 5, y: 5, delta_y: 11 }],
      ['type_text', { tree_id: 't', text: 7 }],
      ['press_key', { tree_id: 't', key: 'a', modifiers: ['hyper'] }],
    ]) {
      const text = refused(await call(name, args), 'invalid_request');
      assert.match(text, /input schema/, `${name} ${JSON.stringify(args)}`);
    }
    assert.match(refused(await call('no_such_tool'), 'invalid_request'), /there is no tool no_such_tool/);
    assert.deepEqual(events(scratch), []);
  } finally {
    await close();
  }
});

test('every tool says whether it only reads or may change things', async () => {
  const { client, close } = await connect(demoDesktop());
  try {
    const { tools } = await client.listTools();
    const hints = Object.fromEntries(tools.map((tool) => [tool.name, tool.annotations]));
    for (const name of ['screenshot', 'snapshot', 'read_text', 'list_windows']) {
      assert.equal(hints[name]?.readOnlyHint, true, name);
    }
    for (const name of ['click', 'element_action', 'type_text', 'press_key', 'menu']) {
      assert.equal(hints[name]?.readOnlyHint, false, name);
      assert.equal(hints[name]?.destructiveHint, true, name);
      assert.equal(hints[name]?.openWorldHint, true, name);
    }
    for (const name of ['scroll', 'activate_window']) {
      assert.equal(hints[name]?.readOnlyHint, false, name);
      assert.equal(hints[name]?.destructiveHint, false, name);
    }
  } finally {
    await close();
  }
});

// The server's quillfern, ended from outside: the next call starts a new one.
function endHelper(serverPid) {
  const pid = Number(execFileSync('pgrep', ['-P', String(serverPid)], { encoding: 'utf8' }).trim().split('\n')[0]);
  process.kill(pid, 'SIGKILL');
  return pid;
}

test('ids from before the helper restarted are refused and use up nothing', async () => {
  const { call, transport, scratch, close } = await connect(demoDesktop());
  try {
    const oldTree = textOf(ok(await call('snapshot')));
    const oldShot = screenshotId(await call('screenshot'));
    const oldWindow = /window_id=(\S+)/.exec(textOf(ok(await call('list_windows'))))[1];
    const oldTreeId = treeId({ content: [{ type: 'text', text: oldTree }] });
    endHelper(transport.pid);
    await sleep(100);
    // The next call starts quillfern anew; its first tree token is numbered as the old one was.
    const tree = ok(await call('snapshot'));
    const field = refOf(textOf(tree), 'TextField', 'Title');
    assert.equal(field, refOf(oldTree, 'TextField', 'Title'));
    for (const [name, args, again] of [
      ['type_text', { tree_id: oldTreeId, text: 'hunter2' }, /new snapshot/],
      ['element_action', { tree_id: oldTreeId, ref: field, action: 'focus' }, /new snapshot/],
      ['click', { screenshot_id: oldShot, x: 650, y: 134 }, /new screenshot/],
      ['activate_window', { window_id: oldWindow }, /list_windows/],
    ]) {
      assert.match(refused(await call(name, args), 'id_stale'), again, name);
    }
    assert.deepEqual(events(scratch), []);
    // The current snapshot was not used up by the stale ids.
    ok(await call('type_text', { tree_id: treeId(tree), text: 'milk' }));
    assert.equal(events(scratch).filter((event) => event.type === 10).map((event) => event.text).join(''), 'milk');
  } finally {
    await close();
  }
});
