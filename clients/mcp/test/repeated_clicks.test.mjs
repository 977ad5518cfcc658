// count 2 or 3: every click after the first is bound to a fresh capture, and made only when
// that capture still shows the desktop of the model's screenshot (displays, front window and
// its frame). quillfern's own checks hold each click to its binding, so a window moved between
// two clicks is only visible here: quillfern is replaced by a scripted client whose desktop
// changes after the first click, and the tools are driven by the MCP SDK's client.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { InMemoryTransport } from '@modelcontextprotocol/sdk/inMemory.js';

import { PointerTools } from '../dist/pointer_tools.js';
import { demoDesktop } from '../../node/test/support/desktops.mjs';
import { ok, refused, scratch, screenshotId } from './support/server.mjs';

const CAPTURE = {
  capture_token: 'capture_0000000000000001_0000000000000000',
  origin: { x: 0, y: 0 },
  foreground_frame: { x: 100, y: 80, width: 800, height: 600 },
  snapshot: {
    foreground: { pid: 600, window: 41 },
    topology: { generation: null, monitors: [{ x: 0, y: 0, width: 1440, height: 900 }], root_width: 1440, root_height: 900 },
  },
};

// A quillfern whose desktop becomes `later(capture)` once the first click is made.
function scriptedClient(later) {
  const calls = [];
  let clicked = false;
  return {
    calls,
    client: {
      async captureBegin() {
        calls.push('capture_begin');
        return clicked ? later(structuredClone(CAPTURE)) : structuredClone(CAPTURE);
      },
      async frameBind(params) {
        calls.push(`frame_bind ${params.binding_id}`);
        return {};
      },
      async act(params) {
        calls.push(`act ${params.binding_id}`);
        clicked = true;
        return { committed: true };
      },
    },
  };
}

async function serve(client) {
  const desk = scratch();
  desk.write(demoDesktop());
  const session = { use: (_signal, work) => work({ client, scope: '0a1bg1' }) };
  const server = new McpServer({ name: 'test', version: '1.0.0' });
  new PointerTools(session, { maxEdge: 1568, env: desk.env }).register(server);
  const [clientSide, serverSide] = InMemoryTransport.createLinkedPair();
  await server.connect(serverSide);
  const mcp = new Client({ name: 'test', version: '1.0.0' });
  await mcp.connect(clientSide);
  return { call: (name, args) => mcp.callTool({ name, arguments: args }), close: () => mcp.close() };
}

for (const { what, later } of [
  { what: 'the front window moved', later: (c) => ({ ...c, foreground_frame: { ...c.foreground_frame, x: 140 } }) },
  { what: 'the front window changed size', later: (c) => ({ ...c, foreground_frame: { ...c.foreground_frame, width: 700 } }) },
  { what: 'another window came to the front', later: (c) => ({ ...c, snapshot: { ...c.snapshot, foreground: { pid: 700, window: 51 } } }) },
  { what: 'a display was added', later: (c) => {
    c.snapshot.topology.monitors.push({ x: 1440, y: 0, width: 1920, height: 1080 });
    c.snapshot.topology.root_width = 3360;
    c.snapshot.topology.root_height = 1080;
    return c;
  } },
]) {
  test(`after the first of 3 clicks ${what}: nothing more is clicked`, async () => {
    const { client, calls } = scriptedClient(later);
    const { call, close } = await serve(client);
    try {
      const id = screenshotId(await call('screenshot', {}));
      const text = refused(await call('click', { screenshot_id: id, x: 650, y: 134, count: 3 }), 'foreground_changed');
      assert.match(text, /after click 1 of 3/);
      assert.deepEqual(calls, ['capture_begin', `frame_bind ${id}`, `act ${id}`, 'capture_begin']);
    } finally {
      await close();
    }
  });
}

test('a desktop that stays as the screenshot showed it gets every click, each on its own binding', async () => {
  // The whole desktop moving together is the same desktop.
  const { client, calls } = scriptedClient((c) => ({ ...c, origin: { x: -1440, y: 0 } }));
  const { call, close } = await serve(client);
  try {
    const id = screenshotId(await call('screenshot', {}));
    ok(await call('click', { screenshot_id: id, x: 650, y: 134, count: 3 }));
    assert.deepEqual(calls.filter((c) => c.startsWith('act')), [`act ${id}`, `act ${id}-2`, `act ${id}-3`]);
  } finally {
    await close();
  }
});
