// Driving quillfern-mcp as an agent meets it: the MCP SDK's own client starts the server over
// stdio, and the server starts the stand-in build of quillfern on a desktop file of the
// test's, so every click, key and refusal is checked against the stand-in's event log.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { scratchDesktop } from '../../../node/test/support/desktops.mjs';
import { quillfernBinary } from '../../../node/test/support/paths.mjs';

export const serverMain = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'dist', 'main.js');
export const DEMO_HOST_PID = 500;  // the demo desktop's host application
export const SAVE = { frame: [610, 120, 80, 28] };  // Notes' Save button, in global points

const scratches = [];
after(() => scratches.forEach((scratch) => scratch.remove()));

/** A scratch folder for a desktop file, removed after the test file. */
export function scratch(prefix = 'quillfern-mcp-') {
  const made = scratchDesktop(prefix);
  scratches.push(made);
  return made;
}

/** The server's environment on `desk`; env adds to or (with undefined) removes from it. */
export function serverEnvironment(desk, env = {}) {
  const serverEnv = {
    ...process.env,
    ...desk.env,
    QUILLFERN_BINARY: quillfernBinary,
    QUILLFERN_HOST_PID: String(DEMO_HOST_PID),
    ...env,
  };
  for (const [name, value] of Object.entries(serverEnv)) if (value === undefined) delete serverEnv[name];
  return serverEnv;
}

// A server on `desktop`, its client connected.
export async function connect(desktop, env = {}) {
  const desk = scratch();
  desk.write(desktop);
  const transport = new StdioClientTransport({
    command: process.execPath, args: [serverMain], env: serverEnvironment(desk, env), stderr: 'pipe',
  });
  const client = new Client({ name: 'quillfern-mcp-test', version: '1.0.0' });
  await client.connect(transport);
  return {
    client,
    transport,
    scratch: desk,
    call: (name, args = {}, options = {}) => client.callTool({ name, arguments: args }, undefined, options),
    close: () => client.close(),
  };
}

export function textOf(result) {
  return result.content.filter((part) => part.type === 'text').map((part) => part.text).join('\n');
}
export function ok(result) {
  assert.ok(!result.isError, `expected success, got: ${textOf(result)}`);
  return result;
}
export function refused(result, code) {
  assert.equal(result.isError, true, `expected a refusal, got: ${textOf(result)}`);
  assert.match(textOf(result), new RegExp(`^Refused: ${code}: `));
  return textOf(result);
}
export function screenshotId(result) {
  return /screenshot_id: (\S+)/.exec(textOf(ok(result)))[1];
}
export function treeId(result) {
  return /tree_id: (\S+)/.exec(textOf(ok(result)))[1];
}
// The [ref] of the first line of a snapshot that shows `role` and `label`.
export function refOf(snapshotText, role, label) {
  const line = snapshotText.split('\n').find((l) => l.includes(`] ${role} `) && l.includes(JSON.stringify(label)));
  assert.ok(line, `no ${role} ${label} in:\n${snapshotText}`);
  return Number(/\[(\d+)\]/.exec(line)[1]);
}
export const events = (desk) => desk.eventLines().map((line) => JSON.parse(line));
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Moves a window of `desktop` and every frame of its accessibility tree by dx, dy. */
export function shiftWindow(desktop, number, dx, dy) {
  const window = desktop.windows.find((w) => w.number === number);
  window.x += dx;
  window.y += dy;
  const shift = (element) => {
    if (element.frame) element.frame = [element.frame[0] + dx, element.frame[1] + dy, element.frame[2], element.frame[3]];
    for (const child of element.children ?? []) shift(child);
  };
  for (const app of desktop.apps) {
    for (const w of app.windows ?? []) if (w.number === number) shift(w.element);
  }
}
