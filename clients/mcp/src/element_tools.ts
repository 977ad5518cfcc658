// snapshot and the tools that act through it: the foreground window's accessibility tree is
// read once, its tree_id names it, and every element action, keystroke, text or menu command
// is refused when the window or the element changed since. One snapshot, one action (any
// number of read_text calls).
import type { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { z } from 'zod';

import type { HostSession, Lease } from './host_session';
import { innerOf, makeId } from './ids';
import { done, guarded, refusal, Refusal } from './refusals';
import { treeText } from './tree_text';

const AFTER_ACTION = 'Take a new snapshot (or screenshot) before the next action.';
const TREE_ID = z.string().describe('The tree_id of the latest snapshot.');

const READS = { readOnlyHint: true, openWorldHint: false };
const ACTS = { readOnlyHint: false, destructiveHint: true, idempotentHint: false, openWorldHint: true };

export class ElementTools {
  // The latest snapshot's tree_id, while it is usable, and its root's ref (for read_text
  // without a ref). Any other tree_id is refused here: quillfern would use up the current
  // tree on it.
  private latest?: { id: string; root: number };

  constructor(private readonly session: HostSession) {}

  // The quillfern token of `treeId`, when it is the latest snapshot's; an action uses it up.
  private token({ scope }: Lease, treeId: string, usesUp: boolean): string {
    const token = innerOf('tree', scope, treeId);
    if (this.latest?.id !== treeId) {
      throw new Refusal(refusal('a11y_tree_missing',
        'this tree_id is not the latest snapshot, or it was already used by an action (each snapshot is good for one action, but for many read_text calls)',
        'Take a new snapshot and use its tree_id and refs.'));
    }
    if (usesUp) this.latest = undefined;
    return token;
  }

  register(server: McpServer): void {
    server.registerTool('snapshot', {
      title: 'Accessibility snapshot',
      description:
        'Reads the accessibility tree of the front window: one line per element with its [ref], ' +
        'role, title or value, state, bounds (x,y,width,height relative to the window) and ' +
        'actions, and a tree_id. Use the tree_id and refs with element_action, read_text, ' +
        'type_text, press_key and menu. A snapshot is good for one action within 60 seconds ' +
        '(read_text any number of times): take a new one after every action.',
      inputSchema: {},
      annotations: READS,
    }, async (_args, extra) => guarded(() => this.session.use(extra.signal, async (lease) => {
      this.latest = undefined;
      const result = await lease.client.a11ySnapshot();
      const id = makeId('tree', lease.scope, result.tree_token);
      this.latest = { id, root: result.tree.root.ref };
      return done(treeText(result.tree, id));
    })));

    server.registerTool('element_action', {
      title: 'Element action',
      description:
        'Performs an action on an element of the latest snapshot: press (buttons, check boxes, ' +
        'menu items), focus, set_value (text fields; needs value), increment, decrement, ' +
        'show_menu, scroll_to_visible, or scroll (the wheel over the element, delta_x/delta_y ' +
        'lines). Refused when the window is no longer in front or the element changed: take a ' +
        'new snapshot. Uses up the snapshot.',
      inputSchema: {
        tree_id: TREE_ID,
        ref: z.number().int().min(0).describe('The [ref] of the element in the snapshot.'),
        action: z.enum(['press', 'focus', 'set_value', 'increment', 'decrement', 'show_menu',
                        'scroll_to_visible', 'scroll']),
        value: z.string().optional().describe('The new value, for set_value.'),
        delta_x: z.number().int().min(-10).max(10).optional().describe('For scroll: lines sideways.'),
        delta_y: z.number().int().min(-10).max(10).optional().describe('For scroll: lines up or down.'),
      },
      annotations: ACTS,
    }, async (args, extra) => guarded(() => this.session.use(extra.signal, async (lease) => {
      const tree_token = this.token(lease, args.tree_id, true);
      const action =
        args.action === 'set_value' ? { kind: 'set_value' as const, value: args.value ?? '' }
        : args.action === 'scroll' ? { kind: 'scroll' as const, ...defined({ delta_x: args.delta_x, delta_y: args.delta_y }) }
        : { kind: args.action };
      await lease.client.a11yAct({ tree_token, node_ref: args.ref, action });
      return done(`Done: ${args.action} on [${args.ref}]. ${AFTER_ACTION}`);
    })));

    server.registerTool('read_text', {
      title: 'Read text',
      description:
        'Reads the full text of an element of the latest snapshot and everything inside it ' +
        '(default: the whole window), up to max_bytes. Does not use up the snapshot.',
      inputSchema: {
        tree_id: TREE_ID,
        ref: z.number().int().min(0).optional().describe('The [ref] to read; default the window.'),
        max_bytes: z.number().int().min(1).max(65536).optional().describe('Default 16384.'),
      },
      annotations: READS,
    }, async (args, extra) => guarded(() => this.session.use(extra.signal, async (lease) => {
      const tree_token = this.token(lease, args.tree_id, false);
      const ref = args.ref ?? this.latest?.root ?? 0;
      const result = await lease.client.a11yRead({ tree_token, node_ref: ref, ...defined({ max_bytes: args.max_bytes }) });
      return done(`[${result.node_ref}] ${result.role}${result.truncated ? ' (truncated)' : ''}:\n${result.text}`);
    })));

    server.registerTool('type_text', {
      title: 'Type text',
      description:
        'Types text into the front window of the latest snapshot, at its keyboard focus (focus ' +
        'a field first with element_action focus, or use set_value). Tab and line feed are the ' +
        'only control characters allowed. Stops when the window leaves the front; what was ' +
        'typed stays typed. Uses up the snapshot.',
      inputSchema: {
        tree_id: TREE_ID,
        text: z.string().min(1).describe('1 to 4096 bytes of text.'),
      },
      annotations: ACTS,
    }, async (args, extra) => guarded(() => this.session.use(extra.signal, async (lease) => {
      const tree_token = this.token(lease, args.tree_id, true);
      // The kit gives the request the time its text takes at the key pacing.
      await lease.client.a11yType({ tree_token, text: args.text });
      return done(`Typed ${args.text.length} characters. ${AFTER_ACTION}`);
    })));

    server.registerTool('press_key', {
      title: 'Press key',
      description:
        'Presses one key, with modifiers, in the front window of the latest snapshot. key is a ' +
        'name (up, down, left, right, home, end, page_up, page_down, tab, enter, return, space, ' +
        'escape, delete, forward_delete, f1..f12) or one visible character. Uses up the snapshot.',
      inputSchema: {
        tree_id: TREE_ID,
        key: z.string().min(1),
        modifiers: z.array(z.enum(['cmd', 'shift', 'alt', 'ctrl'])).optional(),
      },
      annotations: ACTS,
    }, async (args, extra) => guarded(() => this.session.use(extra.signal, async (lease) => {
      const tree_token = this.token(lease, args.tree_id, true);
      await lease.client.a11yKey({ tree_token, key: args.key, ...defined({ modifiers: args.modifiers }) });
      return done(`Pressed ${[...(args.modifiers ?? []), args.key].join('+')}. ${AFTER_ACTION}`);
    })));

    server.registerTool('menu', {
      title: 'Menu command',
      description:
        'Chooses a menu command of the front application by its titles from the menu bar down, ' +
        'e.g. ["Format", "Bold"]. The snapshot lists the menu bar\'s titles. When a title is ' +
        'not found, the error lists the titles found at that depth. Uses up the snapshot.',
      inputSchema: {
        tree_id: TREE_ID,
        path: z.array(z.string()).min(1).max(6).describe('Menu titles from the menu bar down.'),
      },
      annotations: ACTS,
    }, async (args, extra) => guarded(() => this.session.use(extra.signal, async (lease) => {
      const tree_token = this.token(lease, args.tree_id, true);
      const result = await lease.client.a11yMenu({ tree_token, path: args.path });
      let text = `Chose ${args.path.join(' > ')}.`;
      if (result.checked_before !== undefined && result.checked_after !== undefined) {
        text += ` Its check mark was ${result.checked_before ? 'on' : 'off'} and is now ${result.checked_after ? 'on' : 'off'}.`;
      }
      return done(`${text} ${AFTER_ACTION}`);
    })));
  }
}

// The members that were given: quillfern refuses null where a default applies.
function defined<T extends object>(members: T): { [K in keyof T]?: Exclude<T[K], undefined> } {
  return Object.fromEntries(Object.entries(members).filter(([, value]) => value !== undefined)) as never;
}
