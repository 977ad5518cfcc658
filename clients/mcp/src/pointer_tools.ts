// screenshot, click and scroll: a screenshot is taken between capture_begin and frame_bind,
// so quillfern binds it to the desktop as it was recorded; a click or scroll names that
// screenshot and is refused when anything changed since. One screenshot, one action.
import type { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import type { CallToolResult } from '@modelcontextprotocol/sdk/types.js';
import type { DesktopState, Quillfern } from 'quillfern-host';
import { z } from 'zod';

import type { ServerConfig } from './config';
import type { HostSession } from './host_session';
import { done, guarded, refusal, Refusal } from './refusals';
import { captureDisplay } from './screen_capture';

interface Shot {
  display: { x: number; y: number; width: number; height: number };
  width: number;
  height: number;
  generation: number;
  state: DesktopState;
}

const AFTER_ACTION = 'Take a new screenshot to see the result before the next action.';

export class PointerTools {
  private readonly shots = new Map<string, Shot>();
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
        'comes to the front), the action is refused instead of landing somewhere else.',
      inputSchema: {
        display: z.number().int().min(0).optional()
          .describe('Index of the display, 0 (the main display, default), 1, ...'),
      },
    }, async ({ display }) => guarded(() => this.screenshot(display ?? 0)));

    server.registerTool('click', {
      title: 'Click',
      description:
        'Clicks at a pixel of a screenshot. The click is made only if the desktop is still as ' +
        'the screenshot showed it and the point lies in the front window; otherwise it is ' +
        'refused and nothing is clicked: take a new screenshot (or bring the window to the ' +
        'front with activate_window) and aim again. The screenshot is used up either way. ' +
        'count 2 or 3 makes that many separate clicks at the point, each checked again; ' +
        'applications do not see them as a double click, so open items with element_action ' +
        'press instead.',
      inputSchema: {
        screenshot_id: z.string().describe('The screenshot_id of the latest screenshot.'),
        x: z.number().min(0).describe('Pixels from the left edge of the screenshot image.'),
        y: z.number().min(0).describe('Pixels from the top edge of the screenshot image.'),
        button: z.enum(['left', 'right', 'middle']).optional().describe('Default left.'),
        count: z.number().int().min(1).max(3).optional().describe('Number of clicks, default 1.'),
      },
    }, async (args) => guarded(() => this.click(args.screenshot_id, args.x, args.y, args.button ?? 'left', args.count ?? 1)));

    server.registerTool('scroll', {
      title: 'Scroll',
      description:
        'Scrolls with the mouse wheel at a pixel of a screenshot, in lines (at most 10 each ' +
        'way; positive delta_y scrolls the content up, as the wheel turned towards you). Refused, ' +
        'with nothing scrolled, when the desktop changed since the screenshot or the point is ' +
        'not in the front window: take a new screenshot and aim again. Uses up the screenshot.',
      inputSchema: {
        screenshot_id: z.string().describe('The screenshot_id of the latest screenshot.'),
        x: z.number().min(0).describe('Pixels from the left edge of the screenshot image.'),
        y: z.number().min(0).describe('Pixels from the top edge of the screenshot image.'),
        delta_x: z.number().int().min(-10).max(10).optional().describe('Lines sideways, default 0.'),
        delta_y: z.number().int().min(-10).max(10).optional().describe('Lines up or down, default 0.'),
      },
    }, async (args) => guarded(async () => {
      const { client, shot } = await this.take(args.screenshot_id, args.x, args.y);
      await client.act(this.actParams(args.screenshot_id, shot, args.x, args.y,
                                      { kind: 'scroll', delta_x: args.delta_x ?? 0, delta_y: args.delta_y ?? 0 }));
      return done(`Scrolled at (${args.x}, ${args.y}) of ${args.screenshot_id}. ${AFTER_ACTION}`);
    }));
  }

  private async screenshot(index: number): Promise<CallToolResult> {
    const client = await this.session.get();
    const capture = await client.captureBegin();
    const monitors = capture.snapshot.topology.monitors;
    if (index >= monitors.length) {
      return refusal('display_invalid', `there is no display ${index} (there are ${monitors.length})`,
                     'Use display 0 (the main display) or another index below the count.');
    }
    const image = await captureDisplay(monitors, index, this.config.maxEdge, this.config.env);
    const monitor = monitors[index]!;
    const id = `shot-${this.next++}`;
    const display = { x: monitor.x, y: monitor.y, width: monitor.width, height: monitor.height };
    const generation = capture.snapshot.topology.generation ?? 0;
    await client.frameBind({
      capture_token: capture.capture_token,
      binding_id: id,
      image: { width: image.width, height: image.height },
      display,
      topology_generation: generation,
    });
    // quillfern keeps only the latest binding; older screenshots are refused by it anyway.
    this.shots.clear();
    this.shots.set(id, { display, width: image.width, height: image.height, generation, state: capture.snapshot });
    return {
      content: [
        { type: 'image', data: image.png.toString('base64'), mimeType: 'image/png' },
        {
          type: 'text',
          text: `screenshot_id: ${id}\ndisplay: ${index} (${monitor.width}x${monitor.height} points)\n` +
                `image: ${image.width}x${image.height} pixels\nGood for one click or scroll within 15 seconds.`,
        },
      ],
    };
  }

  // The screenshot an action names, used up from here on, and the point checked against it.
  private async take(screenshotId: string, x: number, y: number): Promise<{ client: Quillfern; shot: Shot }> {
    const shot = this.shots.get(screenshotId);
    this.shots.delete(screenshotId);
    if (!shot) {
      // Used up or superseded: quillfern no longer holds its binding either.
      throw new Refusal(refusal('binding_missing',
        'this screenshot_id is not the latest screenshot, or it was already used for an action (each screenshot is good for one click or scroll)',
        'Take a new screenshot and aim at what it shows.'));
    }
    if (x >= shot.width || y >= shot.height) {
      throw new Refusal(refusal('coordinate_invalid', `the point lies outside the ${shot.width}x${shot.height} screenshot`,
                                'Take a new screenshot and give x and y in pixels inside it.'));
    }
    return { client: await this.session.get(), shot };
  }

  private actParams(bindingId: string, shot: Shot, x: number, y: number,
                    action: Parameters<Quillfern['act']>[0]['action']) {
    // The centre of the named pixel, as a fraction of the image.
    return { binding_id: bindingId, topology_generation: shot.generation,
             x: (x + 0.5) / shot.width, y: (y + 0.5) / shot.height, action };
  }

  private async click(screenshotId: string, x: number, y: number, button: 'left' | 'right' | 'middle',
                      count: number): Promise<CallToolResult> {
    const { client, shot } = await this.take(screenshotId, x, y);
    let bindingId = screenshotId;
    for (let made = 0; made < count; ++made) {
      if (made > 0) {
        // Each further click gets its own binding, recorded right after the click before it;
        // the front window must still be the one the screenshot showed.
        const capture = await client.captureBegin();
        if (!sameForeground(capture.snapshot, shot.state)) {
          return refusal('foreground_changed', `the front window changed after click ${made} of ${count}`,
                         'Take a new screenshot to see what the first click did.');
        }
        bindingId = `${screenshotId}-${made + 1}`;
        await client.frameBind({ capture_token: capture.capture_token, binding_id: bindingId,
                                 image: { width: shot.width, height: shot.height }, display: shot.display,
                                 topology_generation: shot.generation });
      }
      await client.act(this.actParams(bindingId, shot, x, y, { kind: 'click', button }));
    }
    const times = count === 1 ? '' : ` ${count} times`;
    return done(`Clicked ${button}${times} at (${x}, ${y}) of ${screenshotId}. ${AFTER_ACTION}`);
  }
}

function sameForeground(a: DesktopState, b: DesktopState): boolean {
  return a.foreground?.pid === b.foreground?.pid && a.foreground?.window === b.foreground?.window;
}
