// The three ways a request to quillfern fails: quillfern refused it (QuillfernError, with the
// protocol's code and the details two codes carry), no answer came in time
// (QuillfernTimeoutError), or the process or its streams ended first (QuillfernExitedError).
import type { ErrorBody, ErrorCode, WindowRow } from './generated/protocol';

export class QuillfernError extends Error {
  /** The protocol's error code. */
  readonly code: ErrorCode;
  /** The op of the refused request. */
  readonly op: string;
  /** The request's id; null for a line quillfern could not read as a request. */
  readonly id: number | null;
  /** With a11y_menu_item_missing: how many path entries matched and the titles found there. */
  readonly menu?: { depth: number; siblings: string[] };
  /** With activate_ambiguous from a unique match: the matching windows, each with a fresh id. */
  readonly candidates?: WindowRow[];
  /** With activate_ambiguous: whether the candidate list was cut. */
  readonly truncated?: boolean;

  constructor(op: string, id: number | null, error: ErrorBody) {
    super(`quillfern refused ${op}: ${error.code}`);
    this.name = 'QuillfernError';
    this.code = error.code;
    this.op = op;
    this.id = id;
    if ('menu' in error) this.menu = error.menu;
    if ('candidates' in error) {
      this.candidates = error.candidates;
      this.truncated = error.truncated;
    }
  }
}

export class QuillfernTimeoutError extends Error {
  readonly op: string;
  readonly timeoutMs: number;

  constructor(op: string, timeoutMs: number) {
    super(`quillfern did not answer ${op} within ${timeoutMs} ms`);
    this.name = 'QuillfernTimeoutError';
    this.op = op;
    this.timeoutMs = timeoutMs;
  }
}

export class QuillfernExitedError extends Error {
  readonly op: string;

  constructor(op: string, reason: string) {
    super(`quillfern ended before answering ${op}: ${reason}`);
    this.name = 'QuillfernExitedError';
    this.op = op;
  }
}
