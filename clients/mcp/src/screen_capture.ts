// The server's own screenshot of one display. quillfern never captures the screen; its host
// does, between capture_begin and frame_bind. On a Mac that is the system's `screencapture`
// of the display's global rectangle (the agent application needs Screen Recording for it); on
// X11, ImageMagick's `import` of the same rectangle of the root window, read from the X server
// the session's DISPLAY names; on the stand-in, a picture of the simulated desktop's same
// rectangle. Either way the picture is scaled so that its longer side is at most maxEdge
// pixels, keeping the display's shape.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { createCanvas, loadImage } from '@napi-rs/canvas';
import type { Monitor } from 'quillfern-host';

import { readDesktopFile, readEventLog } from './standin_desktop';
import { renderStandinScreen } from './standin_screen';

export interface Screenshot {
  png: Buffer;
  width: number;
  height: number;
}

/** A rectangle in global points: the main display's top-left corner is 0,0. */
export interface GlobalRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where the system's screenshot command is on a Mac. */
export const SCREENCAPTURE = '/usr/sbin/screencapture';

/** ImageMagick's command that captures an X window (the root window here). */
export const X11_IMPORT = 'import';

/** How the server captures: with a `screencapture` command, ImageMagick's `import`, or by drawing the stand-in. */
export interface CaptureSource {
  /** The command taking screencapture's arguments. */
  screencapture?: string;
  /** The command taking ImageMagick import's arguments; neither this nor screencapture: draw the stand-in desktop. */
  x11Import?: string;
  /** The server's environment: the stand-in's desktop file and event log. */
  env: NodeJS.ProcessEnv;
}

/** The picture size for a display of `width` x `height` points (or pixels). */
export function scaledSize(width: number, height: number, maxEdge: number): { width: number; height: number } {
  const scale = Math.min(1, maxEdge / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/**
 * The global rectangle of a monitor of capture_begin: monitors lie relative to the union of
 * the displays, which begins at `origin` in global points.
 */
export function globalRect(origin: { x: number; y: number }, monitor: Monitor): GlobalRect {
  return { x: origin.x + monitor.x, y: origin.y + monitor.y, width: monitor.width, height: monitor.height };
}

/** Captures the global rectangle `rect` (one display's). */
export async function captureDisplay(rect: GlobalRect, maxEdge: number, source: CaptureSource): Promise<Screenshot> {
  if (source.screencapture !== undefined) return captureWithScreencapture(source.screencapture, rect, maxEdge);
  if (source.x11Import !== undefined) return captureWithImport(source.x11Import, rect, maxEdge, source.env);
  return captureStandin(rect, maxEdge, source.env);
}

function captureStandin(rect: GlobalRect, maxEdge: number, env: NodeJS.ProcessEnv): Screenshot {
  const file = env.QUILLFERN_STANDIN_DESKTOP;
  if (!file) {
    throw new Error('the stand-in screen is drawn from the desktop file: set QUILLFERN_STANDIN_DESKTOP');
  }
  // The stand-in's displays have one pixel per point.
  const size = scaledSize(rect.width, rect.height, maxEdge);
  const png = renderStandinScreen(readDesktopFile(file), {
    area: rect,
    ...size,
    events: readEventLog(env.QUILLFERN_STANDIN_EVENTS),
  });
  return { png, ...size };
}

// Runs a command that writes a PNG file, then scales the picture to maxEdge.
async function captureToFile(write: (file: string) => Promise<unknown>, maxEdge: number): Promise<Screenshot> {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillfern-mcp-'));
  try {
    const file = path.join(dir, 'screen.png');
    await write(file);
    const image = await loadImage(fs.readFileSync(file));
    const size = scaledSize(image.width, image.height, maxEdge);
    const canvas = createCanvas(size.width, size.height);
    canvas.getContext('2d').drawImage(image, 0, 0, size.width, size.height);
    return { png: canvas.toBuffer('image/png'), ...size };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function captureWithScreencapture(command: string, rect: GlobalRect, maxEdge: number): Promise<Screenshot> {
  // -x: no sound; -R: the rectangle in global points; the file holds the display's pixels.
  return captureToFile((file) => promisify(execFile)(
    command, ['-x', '-t', 'png', '-R', `${rect.x},${rect.y},${rect.width},${rect.height}`, file]), maxEdge);
}

function captureWithImport(command: string, rect: GlobalRect, maxEdge: number, env: NodeJS.ProcessEnv): Promise<Screenshot> {
  // On X11 the global rectangle is in root-window pixels. -silent: no bell; +repage: the
  // cropped picture starts at 0,0 rather than remembering where it lay.
  return captureToFile((file) => promisify(execFile)(
    command,
    ['-silent', '-window', 'root', '-crop', `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, '+repage', `png:${file}`],
    { env }), maxEdge);
}
