// screenshot, click and scroll: a screenshot is taken between capture_begin and frame_bind,
// so quillfern binds it to the desktop as it was recorded; a click or scroll names that
// screenshot and is refused when anything changed since. One screenshot, one action.
//
// Displays are numbered as quillfern lists its monitors (by x, then y), and each is captured
// at its own global rectangle (the monitor placed by capture_begin's origin), so the picture
// the model sees is the display its point is mapped onto, wherever the main display lies.
import type { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import type { CallToolResult } from '@modelcontextprotocol/sdk/types.js';
import type { CaptureBeginResult, Monitor, Quillfern } from 'quillfern-host';
import { z } from 'zod';

import type { ServerConfig } from './config';
import type { HostSession, Lease } from './host_session';
import { innerOf, makeId } from './ids';
import { done, guarded, refusal, Refusal } from './refusals';
import { captureDisplay, globalRect, type GlobalRect } from './screen_capture';

interface Shot {
  id: string;
  display: Monitor;
  width: number;
  height: number;
  generation: number;
  // What the screenshot showed, as a later capture_begin tells it: every further click of a
  // count is refused unless the desktop is still this one.
  seen: string;
}

const AFTER_ACTION = 'Take a new screenshot to see the result before the next action.';
const SHOT_ID = z.string().describe('The screenshot_id of the latest screenshot.');
const X = z.number().min(0).describe('Pixels from the left edge of the screenshot image (0 up to, not including, its width).');
const Y = z.number().min(0).describe('Pixels from the top edge of the screenshot image (0 up to, not including, its height).');

// The desktop a capture recorded, as far as a click depends on it: the displays and the front
// window with its frame. The origin is left out: a desktop moved as a whole is the same one.
function seenDesktop(capture: CaptureBeginResult): string {
  return JSON.stringify([capture.snapshot.topology, capture.snapshot.foreground, capture.foreground_frame ?? null]);
}

// The display at global 0,0 is the main one.
function mainIndex(capture: CaptureBeginResult): number {
  return capture.snapshot.topology.monitors.findIndex(
    (monitor) => capture.origin.x + monitor.x === 0 && capture.origin.y + monitor.y === 0);
}

function rectText(rect: GlobalRect): string {
  return `${rect.width}x${rect.height} points at ${rect.x},${rect.y}`;
}

export class PointerTools {
  // The latest screenshot: quillfern keeps only the latest binding.
  private shot?: Shot;
  private next = 1;

  constructor(private readonly session: HostSession, private readonly config: ServerConfig) {}

  register(server: McpServer): void {
    server.registerTool('screenshot', {
      title: 'Screenshot',
      description:
        'Takes a screenshot of one display and returns the image (PNG) with a screenshot_id. ' +
        'Use the screenshot_id with click or scroll, giving x and y in pixels of this image. ' +
        'A screenshot is good for exactly one click or scroll, within 15 seconds: take a new one ' +
        'before every action. If the screen changes in between (a window moves or another one ' +
        'comes to the front), the action is refused instead of landing somewhere else. The text ' +
        'part lists the displays and says which one is the main display.',
      inputSchema: {
        display: z.number().int().min(0).optional()
          .describe('Index of the display, numbered from the left (then from the top): 0, 1, ... Default: the main display.'),
      },
      annotations: { readOnlyHint: true, openWorldHint: false },
    }, async ({ display }, extra) => guarded(() => this.session.use(extra.signal, (lease) => this.screenshot(lease, display))));

    server.registerTool('click', {
      title: 'Click',
      description:
        'Clicks at a pixel of a screenshot. The click is made only if the desktop is still as ' +
        'the screenshot showed it and the point lies in the front window; otherwise it is ' +
        'refused and nothing is clicked: take a new screenshot (or bring the window to the ' +
        'front with activate_window) and aim again. The screenshot is used up either way. ' +
        'count 2 or 3 makes that many separate clicks at the point, each refused unless the ' +
        'desktop is still as the screenshot showed it; applications do not see them as a ' +
        'double click, so open items with element_action press instead.',
      inputSchema: {
        screenshot_id: SHOT_ID,
        x: X,
        y: Y,
        button: z.enum(['left', 'right', 'middle']).optional().describe('Default left.'),
        count: z.number().int().min(1).max(3).optional().describe('Number of clicks, default 1.'),
      },
      annotations: { readOnlyHint: false, destructiveHint: true, idempotentHint: false, openWorldHint: true },
    }, async (args, extra) => guarded(() => this.session.use(extra.signal, (lease) =>
      this.click(lease, args.screenshot_id, args.x, args.y, args.button ?? 'left', args.count ?? 1))));

    server.registerTool('scroll', {
      title: 'Scroll',
      description:
        'Scrolls with the mouse wheel at a pixel of a screenshot, in lines (at most 10 each ' +
        'way; positive delta_y scrolls the content up, as the wheel turned towards you). Refused, ' +
        'with nothing scrolled, when the desktop changed since the screenshot or the point is ' +
        'not in the front window: take a new screenshot and aim again. Uses up the screenshot.',
      inputSchema: {
        screenshot_id: SHOT_ID,
        x: X,
        y: Y,
        delta_x: z.number().int().min(-10).max(10).optional().describe('Lines sideways, default 0.'),
        delta_y: z.number().int().min(-10).max(10).optional().describe('Lines up or down, default 0.'),
      },
      annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: true },
    }, async (args, extra) => guarded(() => this.session.use(extra.signal, async (lease) => {
      const shot = this.take(lease, args.screenshot_id, args.x, args.y);
      await lease.client.act(actParams(shot, shot.id, args.x, args.y,
                                       { kind: 'scroll', delta_x: args.delta_x ?? 0, delta_y: args.delta_y ?? 0 }));
      return done(`Scrolled at (${args.x}, ${args.y}) of ${args.screenshot_id}. ${AFTER_ACTION}`);
    })));
  }

  private async screenshot({ client, scope }: Lease, asked: number | undefined): Promise<CallToolResult> {
    const capture = await client.captureBegin();
    const monitors = capture.snapshot.topology.monitors;
    const main = mainIndex(capture);
    const index = asked ?? Math.max(main, 0);
    if (index >= monitors.length) {
      return refusal('display_invalid', `there is no display ${index} (there are ${monitors.length})`,
                     'Leave display out for the main display, or give an index below the count.');
    }
    const monitor = monitors[index]!;
    const rect = globalRect(capture.origin, monitor);
    const image = await captureDisplay(rect, this.config.maxEdge, this.config);
    const id = makeId('shot', scope, String(this.next++));
    const display = { x: monitor.x, y: monitor.y, width: monitor.width, height: monitor.height };
    const generation = capture.snapshot.topology.generation ?? 0;
    this.shot = undefined;
    await client.frameBind({
      capture_token: capture.capture_token,
      binding_id: id,
      image: { width: image.width, height: image.height },
      display,
      topology_generation: generation,
    });
    this.shot = { id, display, width: image.width, height: image.height, generation, seen: seenDesktop(capture) };
    const lines = [
      `screenshot_id: ${id}`,
      `display: ${index}${index === main ? ' (the main display)' : ''}, ${rectText(rect)}`,
      `image: ${image.width}x${image.height} pixels`,
    ];
    if (monitors.length > 1) {
      lines.push('displays (from the left): ' + monitors.map((m, i) =>
        `${i}${i === main ? ' (main)' : ''}: ${rectText(globalRect(capture.origin, m))}`).join('; '));
    }
    lines.push('Good for one click or scroll within 15 seconds.');
    return {
      content: [
        { type: 'image', data: image.png.toString('base64'), mimeType: 'image/png' },
        { type: 'text', text: lines.join('\n') },
      ],
    };
  }

  // The screenshot an action names, used up from here on, and the point checked against it.
  private take({ scope }: Lease, screenshotId: string, x: number, y: number): Shot {
    innerOf('shot', scope, screenshotId);
    const shot = this.shot?.id === screenshotId ? this.shot : undefined;
    this.shot = undefined;
    if (!shot) {
      // Used up or superseded: quillfern no longer holds its binding either.
      throw new Refusal(refusal('binding_missing',
        'this screenshot_id is not the latest screenshot, or it was already used for an action (each screenshot is good for one click or scroll)',
        'Take a new screenshot and aim at what it shows.'));
    }
    if (!(x < shot.width && y < shot.height)) {
      throw new Refusal(refusal('coordinate_invalid', `the point lies outside the ${shot.width}x${shot.height} screenshot`,
                                'Take a new screenshot and give x and y in pixels inside it.'));
    }
    return shot;
  }

  private async click(lease: Lease, screenshotId: string, x: number, y: number,
                      button: 'left' | 'right' | 'middle', count: number): Promise<CallToolResult> {
    const { client } = lease;
    const shot = this.take(lease, screenshotId, x, y);
    let bindingId = shot.id;
    for (let made = 0; made < count; ++made) {
      if (made > 0) {
        // Each further click gets its own binding, recorded right after the click before it,
        // and is made only on the desktop the screenshot showed: same displays, same front
        // window, where it was.
        const capture = await client.captureBegin();
        if (seenDesktop(capture) !== shot.seen) {
          return refusal('foreground_changed',
            `the desktop changed after click ${made} of ${count} (a window moved or came to the front, or a display changed); nothing more was clicked`,
            'Take a new screenshot to see what the clicks did.');
        }
        bindingId = `${shot.id}-${made + 1}`;
        await client.frameBind({ capture_token: capture.capture_token, binding_id: bindingId,
                                 image: { width: shot.width, height: shot.height }, display: shot.display,
                                 topology_generation: shot.generation });
      }
      await client.act(actParams(shot, bindingId, x, y, { kind: 'click', button }));
    }
    const times = count === 1 ? '' : ` ${count} times`;
    return done(`Clicked ${button}${times} at (${x}, ${y}) of ${screenshotId}. ${AFTER_ACTION}`);
  }
}

// Every point of the pixel [px, px + 1) means that pixel: its centre, as a fraction of the
// image, is what quillfern maps.
function actParams(shot: Shot, bindingId: string, x: number, y: number,
                   action: Parameters<Quillfern['act']>[0]['action']) {
  return { binding_id: bindingId, topology_generation: shot.generation,
           x: (Math.floor(x) + 0.5) / shot.width, y: (Math.floor(y) + 0.5) / shot.height, action };
}
