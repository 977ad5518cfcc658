// What the model reads when something is refused: the code, what it means, and what to do
// next. Every refusal of quillfern, and every failure of the server itself, becomes one tool
// error (isError) through toolError; none is ever reported as a success.
import type { CallToolResult } from '@modelcontextprotocol/sdk/types.js';
import { QuillfernError, QuillfernExitedError, QuillfernTimeoutError } from 'quillfern-host';

const NEW_SCREENSHOT = 'Take a new screenshot and aim at what it shows.';
const NEW_SNAPSHOT = 'Take a new snapshot and use its tree_id and refs.';

// code -> [what it means, what to do next]
const ADVICE: Record<string, [string, string]> = {
  binding_missing: ['this screenshot_id is not the latest screenshot, or it was already used for an action (each screenshot is good for one click or scroll)', NEW_SCREENSHOT],
  binding_mismatch: ['this screenshot_id belongs to an older desktop state', NEW_SCREENSHOT],
  capture_missing: ['the screenshot was superseded before it could be bound', NEW_SCREENSHOT],
  capture_expired: ['the screenshot is too old to act on (a screenshot is good for 15 seconds)', NEW_SCREENSHOT],
  capture_mismatch: ['the desktop changed while the screenshot was being taken', NEW_SCREENSHOT],
  topology_mismatch: ['the displays changed since the screenshot (one was added, removed, moved or resized)', NEW_SCREENSHOT],
  foreground_changed: ['the desktop changed since the screenshot or snapshot: another window came to the front, or the front window moved or changed size', 'Take a new screenshot or snapshot.'],
  target_not_foreground: ['the point or element is not in the front window (it lies on another window, or on the bare desktop)', 'Bring the window you want to the front with activate_window, then take a new screenshot or snapshot.'],
  host_denied: ['the target belongs to the agent application itself or to a process that started it; these windows are never acted on', 'Choose a window of another application (list_windows shows the ones allowed).'],
  coordinate_invalid: ['the point lies outside the screenshot', 'Give x and y in pixels inside the screenshot image.'],
  display_invalid: ['there is no such display', 'Take a screenshot of the main display (leave display out) or another listed display.'],
  screen_locked: ['the screen is locked or no user is logged in at the console; nothing can be done until it is unlocked', 'Ask the user to unlock the screen, then start again.'],
  macos_accessibility_denied: ['quillfern is not allowed to control the computer', 'Ask the user to grant Accessibility to the agent application in System Settings > Privacy & Security > Accessibility, then try again.'],
  macos_display_unavailable: ['the displays could not be read', 'Try again in a moment.'],
  macos_action_failed: ['the system refused to post the event', 'Take a new screenshot or snapshot and try again once; if it fails again, tell the user.'],
  action_invalid: ['the action\'s arguments are not allowed (for example a scroll of 0 lines or more than 10)', 'Change the arguments.'],
  invalid_state: ['the session is not ready for this request', 'Try again; if it persists, restart the server.'],
  invalid_request: ['the request was malformed', 'Check the arguments against the tool\'s input schema.'],
  a11y_unavailable: ['the front application does not answer accessibility requests', 'Use screenshot and click instead, or activate another window.'],
  a11y_tree_missing: ['this tree_id is not the latest snapshot, or it was already used by an action (each snapshot is good for one action, but for many read_text calls)', NEW_SNAPSHOT],
  a11y_tree_mismatch: ['this tree_id belongs to an older snapshot', NEW_SNAPSHOT],
  a11y_tree_expired: ['the snapshot is too old to act on (a snapshot is good for 60 seconds)', NEW_SNAPSHOT],
  a11y_element_stale: ['the element is gone or has changed since the snapshot', NEW_SNAPSHOT],
  a11y_element_ambiguous: ['the element can no longer be told apart from another one', NEW_SNAPSHOT],
  a11y_action_unsupported: ['the element does not offer this action', 'Pick an action the snapshot lists for it, or another element.'],
  a11y_action_failed: ['the application refused the action', 'Take a new snapshot and check the element; try another way if it fails again.'],
  a11y_menu_item_missing: ['a title of the menu path was not found', 'Use the exact titles; the menu titles found at that depth are listed below.'],
  activate_not_found: ['no window matches', 'Call list_windows and use a window_id from it.'],
  activate_failed: ['the window could not be brought to the front in time', 'Call list_windows and try again with a fresh window_id.'],
  activate_ambiguous: ['more than one window matches', 'Call again with the window_id of the one you mean (candidates below).'],
  window_stale: ['the window_id is too old or the window is gone (a window_id is good for 60 seconds)', 'Call list_windows again and use a fresh window_id.'],
  unsupported: ['this is not supported here', 'Use another tool.'],
};

/** Runs one tool call; whatever fails comes back as its tool error. */
export async function guarded(work: () => Promise<CallToolResult>): Promise<CallToolResult> {
  try {
    return await work();
  } catch (error) {
    return failureResult(error);
  }
}

/** The result of a tool that did what it was asked. */
export function done(text: string): CallToolResult {
  return { content: [{ type: 'text', text }] };
}

// Codes that mean something else when opening the session refused them.
const OPEN_ADVICE: Record<string, [string, string]> = {
  host_denied: ['quillfern found no running process with the host pid it was given (QUILLFERN_HOST_PID)', 'Tell the user: the server\'s configuration is wrong.'],
};

export function toolError(text: string): CallToolResult {
  return { isError: true, content: [{ type: 'text', text }] };
}

/** A refusal of the server itself (not of quillfern), in the same form. */
export function refusal(code: string, meaning: string, next: string): CallToolResult {
  return toolError(`Refused: ${code}: ${meaning}. ${next}`);
}

/**
 * Arguments that do not fit a tool's input schema, or a tool that does not exist, as the MCP
 * SDK reports them (`message`): a refusal the model can correct.
 */
export function inputRefusal(message: string): CallToolResult {
  const said = message.replace(/^MCP error -?\d+: /, '').replace(/\.$/, '');
  const unknown = /^Tool (\S+) (?:not found|disabled)/.exec(said);
  if (unknown) return refusal('invalid_request', `there is no tool ${unknown[1]}`, 'Use one of the tools the server lists.');
  return refusal('invalid_request', `the arguments do not fit the tool's input schema (${said})`,
                 'Check the arguments against the tool\'s input schema and call it again.');
}

/** A refusal of the server itself, thrown from deep in a tool and reported as it stands. */
export class Refusal extends Error {
  constructor(readonly result: CallToolResult) {
    super('refused');
  }
}

/** Turns any failure of a tool call into its tool error. */
export function failureResult(error: unknown): CallToolResult {
  if (error instanceof Refusal) return error.result;
  if (error instanceof QuillfernError) {
    const [meaning, next] = (error.op === 'open' ? OPEN_ADVICE[error.code] : undefined) ?? ADVICE[error.code] ??
      ['quillfern refused the request', 'Take a new screenshot or snapshot and try again.'];
    let text = `Refused: ${error.code}: ${meaning}. ${next}`;
    if (error.menu) {
      text += `\nMatched ${error.menu.depth} title(s); found there: ${error.menu.siblings.map((s) => JSON.stringify(s)).join(', ')}`;
    }
    if (error.candidates) {
      text += '\nCandidates:\n' + error.candidates.map((row) => `  window_id=${row.window_id} pid=${row.pid} app=${JSON.stringify(row.app_name ?? '')} title=${JSON.stringify(row.title ?? '')}`).join('\n');
    }
    return toolError(text);
  }
  if (error instanceof QuillfernTimeoutError) {
    return refusal('timeout', 'quillfern did not answer in time', 'Take a new screenshot or snapshot before trying again.');
  }
  if (error instanceof QuillfernExitedError) {
    return refusal('helper_ended', 'the quillfern helper process ended', 'Try again: the server starts it anew on the next call.');
  }
  return refusal('server_error', error instanceof Error ? error.message : String(error), 'Tell the user; the server could not carry out the request.');
}
