// The display the model saw is the display its click lands on, with a second display left of
// and above the main one: displays are numbered from the left, the main one (global 0,0) is
// named, each is captured at its own global rectangle, and a click at a button's pixel posts
// at that button. Once with the stand-in's own picture, once through a recorder standing in
// for the Mac's `screencapture`.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { createCanvas, loadImage } from '@napi-rs/canvas';

import { demoDesktop } from '../../node/test/support/desktops.mjs';
import { connect, events, ok, SAVE, scratch, screenshotId, shiftWindow, textOf } from './support/server.mjs';

const dist = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'dist');
const MAIN = { id: 1, x: 0, y: 0, width: 1440, height: 900 };
const LEFT = { id: 2, x: -1280, y: -200, width: 1280, height: 800 };
const ABOVE = { id: 3, x: 0, y: -1080, width: 1920, height: 1080 };
const TITLE_BAR = [0xd8, 0xd8, 0xd6];

// The demo desktop with a second display, `other`, listed after the main one as a Mac may
// list them; Notes, the front window, moved by `shift` (onto `other` or not at all).
function twoDisplays(other, shift = [0, 0]) {
  const desktop = demoDesktop();
  desktop.displays = [MAIN, other];
  const [dx, dy] = shift;
  shiftWindow(desktop, 41, dx, dy);
  const [sx, sy, sw, sh] = SAVE.frame;
  return { desktop, save: [sx + dx, sy + dy, sw, sh], notes: desktop.windows.find((w) => w.number === 41) };
}

// A `screencapture` that records its arguments and writes the stand-in's picture of the
// rectangle it is given, at two pixels per point as a Retina display would.
function recorder() {
  const dir = scratch('quillfern-mcp-recorder-');
  const log = path.join(dir.dir, 'calls.jsonl');
  const script = path.join(dir.dir, 'screencapture.mjs');
  fs.writeFileSync(script, `
import fs from 'node:fs';
import { renderStandinScreen } from ${JSON.stringify(path.join(dist, 'standin_screen.js'))};
import { readDesktopFile } from ${JSON.stringify(path.join(dist, 'standin_desktop.js'))};
const args = process.argv.slice(2);
fs.appendFileSync(${JSON.stringify(log)}, JSON.stringify(args) + '\\n');
const [x, y, width, height] = args[args.indexOf('-R') + 1].split(',').map(Number);
const png = renderStandinScreen(readDesktopFile(process.env.QUILLFERN_STANDIN_DESKTOP),
                                { area: { x, y, width, height }, width: 2 * width, height: 2 * height });
fs.writeFileSync(args[args.length - 1], png);
`);
  const command = path.join(dir.dir, 'screencapture');
  fs.writeFileSync(command, `#!/bin/sh\nexec ${JSON.stringify(process.execPath)} ${JSON.stringify(script)} "$@"\n`, { mode: 0o755 });
  return { command, calls: () => fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line)) };
}

async function pixelAt(result, x, y) {
  const data = result.content.find((part) => part.type === 'image').data;
  const image = await loadImage(Buffer.from(data, 'base64'));
  const canvas = createCanvas(image.width, image.height);
  canvas.getContext('2d').drawImage(image, 0, 0);
  return [...canvas.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)];
}

for (const capture of ['stand-in', 'screencapture']) {
  for (const { where, other, shift, asked, index, rect, listed } of [
    { where: 'main display beside a left one', other: LEFT, asked: undefined, index: 1, rect: MAIN,
      listed: '0: 1280x800 points at -1280,-200; 1 (main): 1440x900 points at 0,0' },
    { where: 'display left of and above the main one', other: LEFT, shift: [-1300, -250], asked: 0, index: 0, rect: LEFT,
      listed: '0: 1280x800 points at -1280,-200; 1 (main): 1440x900 points at 0,0' },
    { where: 'display above the main one', other: ABOVE, shift: [300, -1000], asked: 0, index: 0, rect: ABOVE,
      listed: '0: 1920x1080 points at 0,-1080; 1 (main): 1440x900 points at 0,0' },
  ]) {
    test(`${capture}: a click on the ${where} lands on the button its picture shows`, async () => {
      const { desktop, save, notes } = twoDisplays(other, shift);
      const taker = capture === 'screencapture' ? recorder() : undefined;
      const { call, scratch: desk, close } = await connect(desktop, { QUILLFERN_MCP_SCREENCAPTURE: taker?.command });
      try {
        const shot = ok(await call('screenshot', asked === undefined ? {} : { display: asked }));
        const text = textOf(shot);
        assert.match(text, new RegExp(`^display: ${index}${rect === MAIN ? ' \\(the main display\\)' : ','}`, 'm'));
        assert.ok(text.includes(`displays (from the left): ${listed}`), text);
        // The recorder's pictures have two pixels a point, scaled down to the longest side allowed.
        const width = /image: (\d+)x\d+ pixels/.exec(text)[1];
        const scale = Number(width) / rect.width;
        assert.equal(scale, Math.min(taker ? 2 : 1, 1568 / Math.max(rect.width, rect.height)));
        if (taker) {
          const [call0] = taker.calls();
          assert.equal(call0[call0.indexOf('-R') + 1], `${rect.x},${rect.y},${rect.width},${rect.height}`);
        }
        // The picture is of that display: Notes' title bar where the window lies on it.
        const bar = await pixelAt(shot, Math.floor((notes.x - rect.x + 5) * scale), Math.floor((notes.y - rect.y + 5) * scale));
        assert.ok(bar.every((c, i) => Math.abs(c - TITLE_BAR[i]) <= 2), `${bar} is not the title bar`);

        const [bx, by, bw, bh] = save;
        ok(await call('click', { screenshot_id: screenshotId(shot),
                                 x: (bx + bw / 2 - rect.x) * scale, y: (by + bh / 2 - rect.y) * scale }));
        const posted = events(desk).filter((event) => event.type === 1 || event.type === 2);
        assert.equal(posted.length, 2);
        for (const event of posted) {
          assert.ok(event.x >= bx && event.x < bx + bw && event.y >= by && event.y < by + bh,
                    `click at ${event.x},${event.y} lies outside the button at ${save}`);
        }
      } finally {
        await close();
      }
    });
  }
}

test('a display index beyond the displays is refused, naming the count', async () => {
  const { desktop } = twoDisplays(LEFT);
  const { call, scratch: desk, close } = await connect(desktop);
  try {
    const result = await call('screenshot', { display: 2 });
    assert.equal(result.isError, true);
    assert.match(textOf(result), /^Refused: display_invalid: there is no display 2 \(there are 2\)/);
    assert.deepEqual(events(desk), []);
  } finally {
    await close();
  }
});
