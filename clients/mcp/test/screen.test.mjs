// The stand-in screen: what lies in front covers what lies behind, hidden windows and other
// displays stay out, and the pointer is where the last pointer event put it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createCanvas, loadImage } from '@napi-rs/canvas';

import { renderStandinScreen } from '../dist/standin_screen.js';

async function pixels(png) {
  const image = await loadImage(png);
  const canvas = createCanvas(image.width, image.height);
  const ctx = canvas.getContext('2d');
  ctx.drawImage(image, 0, 0);
  return { width: image.width, height: image.height, at: (x, y) => [...ctx.getImageData(x, y, 1, 1).data.slice(0, 3)] };
}

const WINDOW_FACE = [0xf4, 0xf4, 0xf2];
const TITLE_BAR = [0xd8, 0xd8, 0xd6];
const BLACK = [0, 0, 0];

// Two displays side by side; on the second, window 2 lies in front of window 1 and its face
// covers part of window 1's title bar; window 3 is minimized.
const desktop = {
  pointer: { x: 1150, y: 350 },
  displays: [{ id: 1, x: 0, y: 0, width: 800, height: 500 }, { id: 2, x: 800, y: 0, width: 400, height: 400 }],
  windows: [
    { number: 2, pid: 20, x: 820, y: 30, width: 100, height: 100 },
    { number: 1, pid: 10, x: 810, y: 40, width: 300, height: 200 },
    { number: 3, pid: 30, x: 1000, y: 300, width: 150, height: 80, on_screen: false },
  ],
  apps: [{ pid: 10, windows: [{ number: 1, element: { role: 'AXWindow', title: 'Back' } }] }],
};

test('draws one display at its pixel size, front windows over back ones, hidden ones not at all', async () => {
  const screen = await pixels(renderStandinScreen(desktop, { display: 1 }));
  assert.deepEqual([screen.width, screen.height], [400, 400]);
  const background = screen.at(395, 370);  // the desktop, level with the minimized window
  for (const { what, x, y, colour } of [
    { what: 'the back window\'s title bar', x: 1090, y: 45, colour: TITLE_BAR },
    { what: 'the front window\'s face over that title bar', x: 850, y: 58, colour: WINDOW_FACE },
    { what: 'the back window\'s face', x: 1000, y: 200, colour: WINDOW_FACE },
    { what: 'the minimized window\'s place', x: 1140, y: 370, colour: background },
  ]) {
    // The background is a gradient: allow for its dithering.
    const actual = screen.at(x - 800, y);
    assert.ok(actual.every((c, i) => Math.abs(c - colour[i]) <= 2), `${what}: ${actual} is not ${colour}`);
  }
  assert.notDeepEqual(background, WINDOW_FACE);
  assert.throws(() => renderStandinScreen(desktop, { display: 2 }), /no display 2/);
});

test('scales to the asked width and puts the pointer where the last pointer event left it', async () => {
  const tip = (screen, x, y) => screen.at(Math.round((x - 800) / 2) + 1, Math.round(y / 2) + 3);
  const noEvents = await pixels(renderStandinScreen(desktop, { display: 1, width: 200 }));
  assert.deepEqual([noEvents.width, noEvents.height], [200, 200]);
  assert.deepEqual(tip(noEvents, 1150, 350), BLACK, 'at the desktop file\'s pointer');

  const events = [
    { seq: 1, type: 5, to: 'hid', x: 900, y: 300 },
    { seq: 2, type: 10, to: 20, x: 1, y: 1, keycode: 0 },  // a key event elsewhere: no pointer event
  ];
  const moved = await pixels(renderStandinScreen(desktop, { display: 1, width: 200, events }));
  assert.deepEqual(tip(moved, 900, 300), BLACK, 'at the posted move');
  assert.notDeepEqual(tip(moved, 1150, 350), BLACK, 'no longer at the file\'s pointer');
});

// Displays are numbered as quillfern lists its monitors (by x, then y), whatever order the
// desktop file lists them in; an area in global points draws exactly that rectangle.
test('display numbers count from the left; an area is drawn as given', async () => {
  const listedMainFirst = { ...desktop, displays: [...desktop.displays].reverse() };
  const first = await pixels(renderStandinScreen(listedMainFirst, { display: 0 }));
  assert.deepEqual([first.width, first.height], [800, 500]);
  const second = await pixels(renderStandinScreen(listedMainFirst, { display: 1 }));
  assert.deepEqual([second.width, second.height], [400, 400]);
  const backTitle = second.at(1090 - 800, 45);
  assert.ok(backTitle.every((c, i) => Math.abs(c - TITLE_BAR[i]) <= 2), `${backTitle}`);

  // The back window's title bar, a 100x10 strip of it, at twice the size.
  const area = await pixels(renderStandinScreen(desktop, { area: { x: 1000, y: 41, width: 100, height: 10 }, width: 200 }));
  assert.deepEqual([area.width, area.height], [200, 20]);
  const strip = area.at(100, 10);
  assert.ok(strip.every((c, i) => Math.abs(c - TITLE_BAR[i]) <= 2), `${strip}`);
});
