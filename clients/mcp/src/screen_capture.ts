// The server's own screenshot of one display. quillfern never captures the screen; its host
// does, between capture_begin and frame_bind. On a Mac that is the system's `screencapture`
// of the display's rectangle (the agent application needs Screen Recording for it); on the
// stand-in, a picture of the simulated desktop. Either way the picture is scaled so that its
// longer side is at most maxEdge pixels, keeping the display's shape.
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

/** The picture size for a display of `width` x `height` points (or pixels). */
export function scaledSize(width: number, height: number, maxEdge: number): { width: number; height: number } {
  const scale = Math.min(1, maxEdge / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/**
 * Captures display `index` of the monitors recorded by capture_begin. The monitors are
 * relative to the union of the displays, and the first is the main display, whose top-left
 * corner is the origin of global coordinates.
 */
export async function captureDisplay(monitors: Monitor[], index: number, maxEdge: number,
                                     env: NodeJS.ProcessEnv): Promise<Screenshot> {
  const monitor = monitors[index]!;
  if (process.platform === 'darwin') {
    const main = monitors[0]!;
    return captureWithScreencapture(monitor.x - main.x, monitor.y - main.y, monitor.width, monitor.height, maxEdge);
  }
  return captureStandin(index, monitor, maxEdge, env);
}

function captureStandin(index: number, monitor: Monitor, maxEdge: number, env: NodeJS.ProcessEnv): Screenshot {
  const file = env.QUILLFERN_STANDIN_DESKTOP;
  if (!file) {
    throw new Error('the stand-in screen is drawn from the desktop file: set QUILLFERN_STANDIN_DESKTOP');
  }
  // The stand-in's displays have one pixel per point.
  const size = scaledSize(monitor.width, monitor.height, maxEdge);
  const png = renderStandinScreen(readDesktopFile(file), {
    display: index,
    ...size,
    events: readEventLog(env.QUILLFERN_STANDIN_EVENTS),
  });
  return { png, ...size };
}

async function captureWithScreencapture(x: number, y: number, width: number, height: number,
                                        maxEdge: number): Promise<Screenshot> {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillfern-mcp-'));
  try {
    const file = path.join(dir, 'screen.png');
    // -x: no sound; -R: the rectangle in global points; the file holds the display's pixels.
    await promisify(execFile)('/usr/sbin/screencapture', ['-x', '-t', 'png', '-R', `${x},${y},${width},${height}`, file]);
    const image = await loadImage(fs.readFileSync(file));
    const size = scaledSize(image.width, image.height, maxEdge);
    const canvas = createCanvas(size.width, size.height);
    canvas.getContext('2d').drawImage(image, 0, 0, size.width, size.height);
    return { png: canvas.toBuffer('image/png'), ...size };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
