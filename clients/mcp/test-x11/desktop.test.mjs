// The MCP server on a real X11 desktop, driven by the MCP SDK's own client: screenshots come
// from the X server, a click at the pixel of our GTK test application's button presses it, a
// click after the window moved is refused with nothing posted, a snapshot and typing reach the
// application, and the windows of the server's own ancestors (the agent application) are
// refused. What happened is read from the application's own report (QF_TARGET_OUT), never
// from what was sent. Run by run.sh beside it, which brings up the display.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const serverMain = path.join(here, '..', 'dist', 'main.js');
const targetOut = process.env.QF_TARGET_OUT;
const targetWindow = process.env.QF_TARGET_WINDOW;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const textOf = (result) => result.content.filter((part) => part.type === 'text').map((part) => part.text).join('\n');
function ok(result) {
  assert.ok(!result.isError, `expected success, got: ${textOf(result)}`);
  return result;
}
function refused(result, code) {
  assert.equal(result.isError, true, `expected a refusal, got: ${textOf(result)}`);
  assert.match(textOf(result), new RegExp(`^Refused: ${code}: `));
}
const field = (result, name) => new RegExp(`${name}: (\\S+)`).exec(textOf(ok(result)))[1];

const appLines = () => fs.readFileSync(targetOut, 'utf8').split('\n').filter(Boolean);
const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

// Where a control of the test application lies now, in root pixels: the client area from the
// X server, the control's place in it from the application's own report.
function controlCentre(name) {
  const info = execFileSync('xwininfo', ['-id', targetWindow], { encoding: 'utf8' });
  const x = Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)[1]);
  const y = Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)[1]);
  const place = appLines().find((line) => line.startsWith(`place: ${name} `)).split(' ').slice(2).map(Number);
  const [left, top, width, height] = place;
  return { x: x + left + width / 2, y: y + top + height / 2 };
}

// A server started as an agent application would start it: by `command`, its host pid its own.
async function connect(command = process.execPath, args = [serverMain]) {
  const env = { ...process.env, QUILLFERN_BINARY: process.env.QF_X11_QUILLFERN };
  delete env.QUILLFERN_HOST_PID;
  const transport = new StdioClientTransport({ command, args, env, stderr: 'pipe' });
  const client = new Client({ name: 'quillfern-mcp-x11-test', version: '1.0.0' });
  await client.connect(transport);
  return {
    call: (name, args = {}) => client.callTool({ name, arguments: args }),
    close: () => client.close(),
  };
}

// A screenshot of the X display, and the pixel of it where a root point lies.
async function screenshot(call) {
  const shot = ok(await call('screenshot'));
  const image = shot.content.find((part) => part.type === 'image');
  const png = Buffer.from(image.data, 'base64');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
  const [, displayWidth, displayHeight] = /(\d+)x(\d+) points/.exec(textOf(shot)).map(Number);
  return {
    id: field(shot, 'screenshot_id'), width, height,
    pixel: (point) => ({ x: point.x * width / displayWidth, y: point.y * height / displayHeight }),
  };
}

test('screenshots come from the X server, and a click at the button\'s pixel presses it', async () => {
  const { call, close } = await connect();
  try {
    const shot = await screenshot(call);
    assert.deepEqual([shot.width, shot.height], [1440, 900]);
    const presses = appLines().filter((line) => line.startsWith('button pressed')).length;
    ok(await call('click', { screenshot_id: shot.id, ...shot.pixel(controlCentre('button')) }));
    await sleep(300);
    assert.equal(appLines().filter((line) => line.startsWith('button pressed')).length, presses + 1);
  } finally {
    await close();
  }
});

test('a click after the window moved is refused, and nothing is posted', async () => {
  const { call, close } = await connect();
  try {
    const shot = await screenshot(call);
    const aimed = shot.pixel(controlCentre('button'));
    const before = { lines: appLines().length, pointer: xdotool('getmouselocation') };
    xdotool('windowmove', '--sync', targetWindow, '360', '120');
    await sleep(300);
    refused(await call('click', { screenshot_id: shot.id, ...aimed }), 'foreground_changed');
    await sleep(300);
    assert.deepEqual({ lines: appLines().length, pointer: xdotool('getmouselocation') }, before);
  } finally {
    await close();
  }
});

test('a snapshot of the window in front, then typing into its text field', async () => {
  const { call, close } = await connect();
  try {
    let snapshot = textOf(ok(await call('snapshot')));
    assert.match(snapshot, /of "qf_gtk_target"/);
    const line = snapshot.split('\n').find((l) => /\] TextField /.test(l));
    const ref = Number(/\[(\d+)\]/.exec(line)[1]);
    ok(await call('element_action', { tree_id: /tree_id: (\S+)/.exec(snapshot)[1], ref, action: 'focus' }));
    snapshot = textOf(ok(await call('snapshot')));
    ok(await call('type_text', { tree_id: /tree_id: (\S+)/.exec(snapshot)[1], text: 'typed by an agent' }));
    await sleep(300);
    assert.ok(appLines().includes('text: typed by an agent'), appLines().slice(-3).join('\n'));
  } finally {
    await close();
  }
});

test('the windows of the server\'s own ancestors are refused', async () => {
  // The server's parent shows a window titled "Agent", as an agent application would.
  const { call, close } = await connect('/usr/bin/python3', [path.join(here, 'agent_window.py'), process.execPath, serverMain]);
  try {
    const agent = xdotool('search', '--sync', '--onlyvisible', '--name', '^Agent$').split('\n')[0];
    xdotool('windowactivate', '--sync', agent);
    await sleep(300);
    // With the agent's window in front there is nothing to aim at: the screenshot is refused
    // before any picture is bound, and so is a snapshot; the pointer never moves.
    const pointer = xdotool('getmouselocation');
    refused(await call('screenshot'), 'host_denied');
    assert.equal(xdotool('getmouselocation'), pointer);
    refused(await call('snapshot'), 'host_denied');
  } finally {
    await close();
  }
});
