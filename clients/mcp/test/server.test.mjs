// quillfern-mcp as an agent meets it (support/server.mjs): its tools, clicks, snapshots and
// refusals against the stand-in.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { loadImage } from '@napi-rs/canvas';

import { demoDesktop } from '../../node/test/support/desktops.mjs';
import { connect, events, ok, refOf, refused, SAVE, screenshotId, textOf, treeId } from './support/server.mjs';

test('lists every tool with the input schema a model fills in', async () => {
  const { client, close } = await connect(demoDesktop());
  try {
    const { tools } = await client.listTools();
    const byName = new Map(tools.map((tool) => [tool.name, tool]));
    const expected = {
      screenshot: [],
      click: ['screenshot_id', 'x', 'y'],
      scroll: ['screenshot_id', 'x', 'y'],
      snapshot: [],
      element_action: ['tree_id', 'ref', 'action'],
      read_text: ['tree_id'],
      type_text: ['tree_id', 'text'],
      press_key: ['tree_id', 'key'],
      menu: ['tree_id', 'path'],
      list_windows: [],
      activate_window: [],
    };
    assert.deepEqual([...byName.keys()].sort(), Object.keys(expected).sort());
    for (const [name, required] of Object.entries(expected)) {
      const tool = byName.get(name);
      assert.equal(tool.inputSchema.type, 'object', name);
      assert.deepEqual([...(tool.inputSchema.required ?? [])].sort(), [...required].sort(), name);
      assert.ok(tool.description.length > 80, `${name} is described for a model`);
    }
    assert.deepEqual(byName.get('click').inputSchema.properties.button.enum, ['left', 'right', 'middle']);
    assert.deepEqual(byName.get('press_key').inputSchema.properties.modifiers.items.enum, ['cmd', 'shift', 'alt', 'ctrl']);
  } finally {
    await close();
  }
});

// The stand-in's display is 1440x900 pixels; the image is scaled to the longest side allowed,
// and a pixel of it maps back onto the display: the Save button's centre, whatever the scale.
// count clicks are each bound anew and land on the same point.
for (const { maxEdge, width, height, count } of [
  { maxEdge: undefined, width: 1440, height: 900, count: 1 },
  { maxEdge: '720', width: 720, height: 450, count: 2 },
]) {
  test(`${count} click(s) at the Save button's pixel of a ${width}x${height} screenshot click the button`, async () => {
    const { call, scratch, close } = await connect(demoDesktop(), { QUILLFERN_MCP_MAX_EDGE: maxEdge });
    try {
      const shot = ok(await call('screenshot'));
      const image = shot.content.find((part) => part.type === 'image');
      assert.equal(image.mimeType, 'image/png');
      const decoded = await loadImage(Buffer.from(image.data, 'base64'));
      assert.deepEqual([decoded.width, decoded.height], [width, height]);
      assert.match(textOf(shot), new RegExp(`image: ${width}x${height} pixels`));

      const scale = width / 1440;
      const [bx, by, bw, bh] = SAVE.frame;
      const x = Math.floor((bx + bw / 2) * scale);
      const y = Math.floor((by + bh / 2) * scale);
      ok(await call('click', { screenshot_id: screenshotId(shot), x, y, count }));
      const posted = events(scratch).filter((event) => event.type === 1 || event.type === 2);
      assert.deepEqual(posted.map((event) => event.type), Array(count).fill([1, 2]).flat());
      for (const event of posted) {
        assert.ok(event.x >= bx && event.x < bx + bw && event.y >= by && event.y < by + bh,
                  `click at ${event.x},${event.y} lies outside the button`);
        assert.ok(Math.abs(event.x - (x + 0.5) / scale) <= 0.5 / scale && Math.abs(event.y - (y + 0.5) / scale) <= 0.5 / scale);
      }
      // The screenshot was good for that one click.
      refused(await call('click', { screenshot_id: screenshotId(shot), x, y }), 'binding_missing');
      assert.equal(events(scratch).filter((event) => event.type === 1).length, count);
    } finally {
      await close();
    }
  });
}

test('after the window moves, a click on the older screenshot is refused and nothing is posted', async () => {
  const desktop = demoDesktop();
  const { call, scratch, close } = await connect(desktop);
  try {
    const id = screenshotId(await call('screenshot'));
    const moved = structuredClone(desktop);
    const notes = moved.windows.find((window) => window.number === 41);
    notes.x += 40;
    scratch.write(moved);
    const text = refused(await call('click', { screenshot_id: id, x: 650, y: 134 }), 'foreground_changed');
    assert.match(text, /new screenshot/);
    assert.deepEqual(events(scratch), []);
    // A new screenshot of the moved desktop works again.
    ok(await call('click', { screenshot_id: screenshotId(await call('screenshot')), x: 690, y: 134 }));
    assert.equal(events(scratch).filter((event) => event.type === 1).length, 1);
  } finally {
    await close();
  }
});

// The server guards its own pid (as on a Mac); its parent, here the test process, stands for
// the agent application that started it. Its window lies behind Notes, partly uncovered.
test('a window of the server\'s parent process is refused and not listed', async () => {
  const desktop = demoDesktop();
  const parent = process.pid;
  desktop.windows.splice(2, 0, { number: 77, pid: parent, x: 960, y: 600, width: 400, height: 250 });
  desktop.apps.push({ pid: parent, title: 'Agent',
                      windows: [{ number: 77, element: { role: 'AXWindow', title: 'Agent chat', actions: ['AXRaise'] } }] });
  const { call, scratch, close } = await connect(desktop, { QUILLFERN_HOST_PID: undefined });
  try {
    refused(await call('activate_window', { pid: parent }), 'host_denied');
    refused(await call('activate_window', { title: 'Agent chat' }), 'host_denied');
    const listed = textOf(ok(await call('list_windows')));
    assert.match(listed, /"Notes"/);
    assert.doesNotMatch(listed, /Agent/);
    const text = refused(await call('click', { screenshot_id: screenshotId(await call('screenshot')), x: 1300, y: 800 }), 'host_denied');
    assert.match(text, /agent application/);
    assert.deepEqual(events(scratch), []);
  } finally {
    await close();
  }
});

test('a snapshot, typing into its field and a menu command work, each snapshot once', async () => {
  const { call, scratch, close } = await connect(demoDesktop());
  try {
    let tree = ok(await call('snapshot'));
    const field = refOf(textOf(tree), 'TextField', 'Title');
    assert.match(textOf(tree), /window: "Notes" of "Notes" \(pid 600\)/);
    assert.match(textOf(tree), /menus: .*"Format"/);
    const id = treeId(tree);
    ok(await call('element_action', { tree_id: id, ref: field, action: 'focus' }));
    refused(await call('type_text', { tree_id: id, text: 'milk' }), 'a11y_tree_missing');

    tree = ok(await call('snapshot'));
    ok(await call('type_text', { tree_id: treeId(tree), text: 'milk' }));
    const keyDowns = events(scratch).filter((event) => event.type === 10);
    assert.deepEqual(new Set(keyDowns.map((event) => event.to)), new Set([600]));
    assert.equal(keyDowns.map((event) => event.text).join(''), 'milk');

    tree = ok(await call('snapshot'));
    const read = textOf(ok(await call('read_text', { tree_id: treeId(tree), ref: refOf(textOf(tree), 'TextField', 'Title') })));
    assert.match(read, /Shopping list/);
    const menu = textOf(ok(await call('menu', { tree_id: treeId(tree), path: ['Format', 'Bold'] })));
    assert.match(menu, /was off and is now on/);

    tree = ok(await call('snapshot'));
    const missing = refused(await call('menu', { tree_id: treeId(tree), path: ['Format', 'Nothing'] }), 'a11y_menu_item_missing');
    assert.match(missing, /"Bold"/);
  } finally {
    await close();
  }
});

// quillfern that cannot be started or opened fails each call as a tool error, never silently.
for (const { what, env, pattern } of [
  { what: 'a host pid that names no process', env: { QUILLFERN_HOST_PID: '2147483000' }, pattern: /^Refused: host_denied: .*QUILLFERN_HOST_PID/ },
  { what: 'a binary that does not exist', env: { QUILLFERN_BINARY: '/nonexistent/quillfern' }, pattern: /^Refused: helper_unusable: quillfern could not be started .*ENOENT/ },
]) {
  test(`${what}: every tool call is a tool error`, async () => {
    const { call, scratch, close } = await connect(demoDesktop(), env);
    try {
      for (const [name, args] of [['screenshot', {}], ['snapshot', {}], ['list_windows', {}]]) {
        const result = await call(name, args);
        assert.equal(result.isError, true, name);
        assert.match(textOf(result), pattern, name);
      }
      assert.deepEqual(events(scratch), []);
    } finally {
      await close();
    }
  });
}
