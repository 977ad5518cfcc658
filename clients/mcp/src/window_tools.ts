// list_windows and activate_window: the applications' windows, the agent application's own
// and its helpers' left out by quillfern, and raising one of them by its window_id or by
// process and title.
import type { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { QuillfernError, type WindowRow } from 'quillfern-host';
import { z } from 'zod';

import type { HostSession } from './host_session';
import { innerOf, makeId } from './ids';
import { done, guarded, refusal } from './refusals';

function rowText(row: WindowRow, scope: string): string {
  const state = [row.frontmost ? 'front' : '', row.minimized ? 'minimized' : ''].filter(Boolean).join(', ');
  return `window_id=${makeId('win', scope, row.window_id)} app=${JSON.stringify(row.app_name ?? '')} pid=${row.pid ?? '?'} ` +
         `title=${JSON.stringify(row.title ?? '')} bounds=${row.bounds.join(',')}${state ? ` (${state})` : ''}`;
}

export function registerWindowTools(server: McpServer, session: HostSession): void {
  server.registerTool('list_windows', {
    title: 'List windows',
    description:
      'Lists the windows of the applications, front first, each with a window_id (good for ' +
      '60 seconds), application, pid, title and bounds. The agent\'s own application is never ' +
      'listed. Bring one to the front with activate_window.',
    inputSchema: {},
    annotations: { readOnlyHint: true, openWorldHint: false },
  }, async (_args, extra) => guarded(() => session.use(extra.signal, async ({ client, scope }) => {
    const result = await client.a11yListWindows({ include_minimized: true });
    const lines = result.windows.map((row) => rowText(row, scope));
    if (result.truncated) lines.push('(some applications did not answer in time: the list may be incomplete)');
    return done(lines.length ? lines.join('\n') : 'No windows.');
  })));

  server.registerTool('activate_window', {
    title: 'Activate window',
    description:
      'Brings a window to the front: give window_id from list_windows, or pid and/or title ' +
      '(a part of the title, any case; the largest matching window is chosen). Then take a ' +
      'new screenshot or snapshot before acting on it.',
    inputSchema: {
      window_id: z.string().optional().describe('A window_id from list_windows.'),
      pid: z.number().int().min(1).optional().describe('The application\'s process id.'),
      title: z.string().min(1).optional().describe('Part of the window title.'),
    },
    annotations: { readOnlyHint: false, destructiveHint: false, idempotentHint: true, openWorldHint: true },
  }, async (args, extra) => guarded(() => session.use(extra.signal, async ({ client, scope }) => {
    if (args.window_id === undefined && args.pid === undefined && args.title === undefined) {
      return refusal('invalid_request', 'name a window', 'Give window_id, or pid and/or title.');
    }
    if (args.window_id !== undefined && (args.pid !== undefined || args.title !== undefined)) {
      return refusal('invalid_request', 'window_id goes alone', 'Give window_id, or pid and/or title, not both.');
    }
    const params = args.window_id !== undefined ? { window_id: innerOf('win', scope, args.window_id) }
      : Object.fromEntries(Object.entries({ pid: args.pid, title: args.title }).filter(([, v]) => v !== undefined));
    const result = await client.a11yActivate(params).catch((error: unknown) => {
      // The candidates' window_ids go to the model: in this process's scope, as listed.
      if (error instanceof QuillfernError && error.candidates) {
        for (const row of error.candidates) row.window_id = makeId('win', scope, row.window_id);
      }
      throw error;
    });
    const name = result.window_title !== undefined ? JSON.stringify(result.window_title) : `window ${result.window}`;
    const app = result.app_name !== undefined ? ` of ${JSON.stringify(result.app_name)}` : '';
    return done(`Brought ${name}${app} to the front. Take a new screenshot or snapshot before acting on it.`);
  })));
}
