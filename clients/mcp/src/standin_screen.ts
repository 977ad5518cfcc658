// The stand-in's screen: draws one display of the simulated desktop as a PNG at a given pixel
// size, as a screenshot of a Mac would show it — the desktop background, the on-screen windows
// back to front with a title bar and title, each accessibility element that has a frame as an
// outlined box with its value or title, and the pointer. Optionally the posted pointer events
// are marked on top (numbered rings for clicks, arrows for the wheel), so a picture taken after
// a session shows what was done.
//
// Drawing and PNG come from @napi-rs/canvas; text uses DejaVu Sans (Debian's
// fonts-dejavu-core), or the platform's default sans-serif face when that is not installed.
import fs from 'node:fs';

import { createCanvas, GlobalFonts, type SKRSContext2D } from '@napi-rs/canvas';

import {
  displaysInOrder,
  elementText,
  isPointerEvent,
  pointerLocation,
  type PostedEvent,
  type StandinDesktop,
  type StandinElement,
  type StandinRect,
  type StandinWindow,
} from './standin_desktop';

export interface ScreenOptions {
  /**
   * Index of the display in quillfern's order of the monitors: by x, then y, then width,
   * then height (0).
   */
  display?: number;
  /** Instead of `display`: the rectangle to draw, in global points (a display's, as captured). */
  area?: StandinRect;
  /** Width of the picture in pixels; default the display's width in points. */
  width?: number;
  /** Height in pixels; default the width's share of the display's aspect. */
  height?: number;
  /** The event log's events: the last pointer event places the pointer. */
  events?: PostedEvent[];
  /** Mark the pointer events of `events` on the picture. */
  markEvents?: boolean;
}

const FONT_FILES = ['/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'];
const FONT_FAMILY = 'QuillfernScreenSans';
const TITLE_BAR = 22;  // points
let fontFamily: string | undefined;

function font(sizePx: number): string {
  if (fontFamily === undefined) {
    const file = FONT_FILES.find((candidate) => fs.existsSync(candidate));
    fontFamily = file && GlobalFonts.registerFromPath(file, FONT_FAMILY) ? `"${FONT_FAMILY}"` : 'sans-serif';
  }
  return `${sizePx.toFixed(1)}px ${fontFamily}`;
}

// Controls get a face of their own; containers and texts show what lies under them.
const FILLED_ROLES = new Set(['AXButton', 'AXCheckBox', 'AXTextField', 'AXTextArea', 'AXPopUpButton',
                              'AXComboBox', 'AXSlider', 'AXTable', 'AXList', 'AXOutline']);

const ROLE_COLOURS: Record<string, string> = {
  AXButton: '#2f6fd6',
  AXCheckBox: '#7a45c4',
  AXTextField: '#1f8a5b',
  AXTextArea: '#1f8a5b',
  AXStaticText: '#8a8a8a',
  AXTable: '#b5651d',
  AXRow: '#c98a3d',
  AXCell: '#d9a55b',
};

/** Draws `options.area`, else display `options.display`, of `desktop` and encodes it as PNG. */
export function renderStandinScreen(desktop: StandinDesktop, options: ScreenOptions = {}): Buffer {
  const display = options.area ?? displaysInOrder(desktop)[options.display ?? 0];
  if (!display) throw new Error(`the desktop has no display ${options.display ?? 0}`);
  if (!(display.width > 0 && display.height > 0)) throw new Error('the area to draw is empty');
  const width = Math.max(1, Math.round(options.width ?? display.width));
  const height = Math.max(1, Math.round(options.height ?? (width * display.height) / display.width));
  const canvas = createCanvas(width, height);
  const ctx = canvas.getContext('2d');
  // From here on everything is drawn in global points.
  ctx.scale(width / display.width, height / display.height);
  ctx.translate(-display.x, -display.y);
  const unit = display.width / width;  // one pixel, in points: keeps hairlines visible

  drawBackground(ctx, display);
  const windows = (desktop.windows ?? []).filter((w) => w.on_screen !== false);
  for (const window of [...windows].reverse()) drawWindow(ctx, desktop, window, unit);
  const events = options.events ?? [];
  if (options.markEvents) drawEventMarks(ctx, events, unit);
  const pointer = pointerLocation(desktop, events);
  if (pointer) drawPointer(ctx, pointer.x, pointer.y);
  return canvas.toBuffer('image/png');
}

function drawBackground(ctx: SKRSContext2D, display: StandinRect): void {
  const gradient = ctx.createLinearGradient(display.x, display.y, display.x, display.y + display.height);
  gradient.addColorStop(0, '#3b6e8f');
  gradient.addColorStop(1, '#1d3b52');
  ctx.fillStyle = gradient;
  ctx.fillRect(display.x, display.y, display.width, display.height);
}

function elementOfWindow(desktop: StandinDesktop, pid: number, number: number): StandinElement | undefined {
  const app = (desktop.apps ?? []).find((a) => a.pid === pid);
  return app?.windows?.find((w) => w.number === number)?.element;
}

function drawWindow(ctx: SKRSContext2D, desktop: StandinDesktop, window: StandinWindow, unit: number): void {
  const { x, y, width, height } = window;
  ctx.save();
  ctx.beginPath();
  ctx.rect(x, y, width, height);
  ctx.clip();
  if ((window.layer ?? 0) > 0 && height <= 40) {
    drawStrip(ctx, desktop, window);
    ctx.restore();
    return;
  }
  ctx.fillStyle = '#f4f4f2';
  ctx.fillRect(x, y, width, height);
  const element = elementOfWindow(desktop, window.pid, window.number);
  const app = (desktop.apps ?? []).find((a) => a.pid === window.pid);
  const title = element?.title ?? app?.title ?? `pid ${window.pid}, window ${window.number}`;
  ctx.fillStyle = '#d8d8d6';
  ctx.fillRect(x, y, width, Math.min(TITLE_BAR, height));
  ctx.fillStyle = '#222';
  ctx.font = font(13);
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(title, x + width / 2, y + Math.min(TITLE_BAR, height) / 2, Math.max(width - 16, 1));
  ctx.textAlign = 'left';
  for (const child of element?.children ?? []) drawElement(ctx, child, unit);
  ctx.restore();
  ctx.strokeStyle = '#555';
  ctx.lineWidth = unit;
  ctx.strokeRect(x, y, width, height);
}

// A strip above the windows (the system menu bar): the front application's menu titles.
function drawStrip(ctx: SKRSContext2D, desktop: StandinDesktop, strip: StandinRect): void {
  ctx.fillStyle = '#ececec';
  ctx.fillRect(strip.x, strip.y, strip.width, strip.height);
  const front = (desktop.windows ?? []).find((w) => w.on_screen !== false && (w.layer ?? 0) === 0);
  const app = front && (desktop.apps ?? []).find((a) => a.pid === front.pid);
  const titles = (app?.menu_bar?.children ?? []).map((item) => item.title ?? '').filter(Boolean);
  ctx.fillStyle = '#222';
  ctx.font = font(13);
  ctx.textBaseline = 'middle';
  let left = strip.x + 12;
  for (const title of titles) {
    ctx.fillText(title, left, strip.y + strip.height / 2);
    left += ctx.measureText(title).width + 18;
  }
}

function drawElement(ctx: SKRSContext2D, element: StandinElement, unit: number): void {
  if (element.frame) {
    const [x, y, width, height] = element.frame;
    const colour = ROLE_COLOURS[element.role ?? ''] ?? '#666';
    if (element.selected || FILLED_ROLES.has(element.role ?? '')) {
      ctx.fillStyle = element.selected ? '#cfe0fa' : element.enabled === false ? '#e6e6e6' : '#ffffff';
      ctx.fillRect(x, y, width, height);
    }
    ctx.strokeStyle = colour;
    ctx.lineWidth = (element.focused ? 3 : 1.5) * unit;
    ctx.strokeRect(x, y, width, height);
    const text = elementText(element);
    if (text) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(x, y, width, height);
      ctx.clip();
      ctx.fillStyle = element.value === undefined && element.placeholder ? '#999' : '#111';
      ctx.font = font(Math.min(13, Math.max(8, height - 8)));
      ctx.textBaseline = 'middle';
      ctx.fillText(text, x + 6, y + height / 2);
      ctx.restore();
    }
  }
  for (const child of element.children ?? []) drawElement(ctx, child, unit);
}

function drawPointer(ctx: SKRSContext2D, x: number, y: number): void {
  ctx.save();
  ctx.translate(x, y);
  ctx.beginPath();
  ctx.moveTo(0, 0);
  ctx.lineTo(0, 17);
  ctx.lineTo(4.5, 13);
  ctx.lineTo(8, 20);
  ctx.lineTo(10.5, 19);
  ctx.lineTo(7, 12);
  ctx.lineTo(12.5, 12);
  ctx.closePath();
  ctx.fillStyle = '#000';
  ctx.fill();
  ctx.strokeStyle = '#fff';
  ctx.lineWidth = 1.2;
  ctx.stroke();
  ctx.restore();
}

// Button-down events as numbered rings (the event's seq); the wheel events at one place as one
// stroke of 12 points per line the way the wheel turned, labelled with the lines.
function drawEventMarks(ctx: SKRSContext2D, events: PostedEvent[], unit: number): void {
  ctx.save();
  ctx.lineWidth = 2.5 * Math.max(unit, 1);
  ctx.font = font(12);
  ctx.textBaseline = 'bottom';
  const wheels = new Map<string, { x: number; y: number; dy: number; dx: number }>();
  for (const event of events.filter(isPointerEvent)) {
    const x = event.x!;
    const y = event.y!;
    if (event.type === 1 || event.type === 3 || event.type === 25) {
      ctx.strokeStyle = '#e0322b';
      ctx.beginPath();
      ctx.arc(x, y, 11, 0, 2 * Math.PI);
      ctx.stroke();
      ctx.fillStyle = '#e0322b';
      ctx.fillText(String(event.seq), x + 12, y - 8);
    } else if (event.type === 22 && event.wheel) {
      const place = wheels.get(`${x},${y}`) ?? { x, y, dy: 0, dx: 0 };
      place.dy += event.wheel[0];
      place.dx += event.wheel[1];
      wheels.set(`${x},${y}`, place);
    }
  }
  ctx.strokeStyle = ctx.fillStyle = '#e08a1b';
  ctx.textAlign = 'right';
  for (const { x, y, dy, dx } of wheels.values()) {
    ctx.beginPath();
    ctx.moveTo(x, y);
    ctx.lineTo(x - dx * 12, y - dy * 12);
    ctx.stroke();
    ctx.beginPath();
    ctx.arc(x - dx * 12, y - dy * 12, 4, 0, 2 * Math.PI);
    ctx.fill();
    ctx.fillText(`wheel ${dy},${dx}`, x - 8, y - dy * 12);
  }
  ctx.restore();
}
