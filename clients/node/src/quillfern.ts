// The host's side of quillfern: starts the helper with the host's pid (or talks over streams
// the host already has), writes one request line at a time in the order the calls were made,
// matches each response line to its request, and turns refusals into QuillfernError.
//
// Responses are matched to the requests by their echoed id. A request that timed out stays in
// the line-up of written requests: its late answer is recognised and dropped, and the requests
// after it still get their own answers. A line that answers nothing written (a duplicate, an
// extra line) is dropped and shown to `trace`, so it cannot put later answers out of step.
// A line that is not a well-formed response rejects the request it answers (the oldest one
// written, as quillfern answers in order) and nothing else; a line longer than any response
// quillfern writes marks a broken peer and ends the client.
import { spawn, type ChildProcess } from 'node:child_process';
import { EventEmitter } from 'node:events';
import type { Readable, Writable } from 'node:stream';

import { QuillfernError, QuillfernExitedError, QuillfernTimeoutError } from './errors';
import type { Op, RequestMap, Response, ResultMap } from './generated/protocol';
import { keepCapped, onLines } from './lines';
import { locateQuillfern } from './locate';

/** The members of a request other than `op` and `id`, which the client fills in. */
export type Params<O extends Op> = Omit<RequestMap[O], 'op' | 'id'>;

/** `drop`: a line already shown as `receive` answered no request waiting for one. */
export type TraceDirection = 'send' | 'receive' | 'drop';

export interface CommonOptions {
  /** Default time limit of every request in milliseconds (10000). */
  timeoutMs?: number;
  /** Called with every line written to or read from quillfern, without its line feed. */
  trace?: (direction: TraceDirection, line: string) => void;
}

export interface StartOptions extends CommonOptions {
  /**
   * Path of the quillfern binary. Default: the QUILLFERN_BINARY environment variable (of this
   * process), then bin/quillfern beside this package.
   */
  binary?: string;
  /** The pid quillfern guards as the host; default: this process. */
  hostPid?: number;
  /** The child's environment; default: this process's environment. */
  env?: NodeJS.ProcessEnv;
  /**
   * Where quillfern appends its diagnostic log (`--log-file`): one JSON object a line saying
   * which check refused a request and what differed. Default: no log.
   */
  logFile?: string;
}

export interface AttachOptions extends CommonOptions {
  /** quillfern's standard input. */
  input: Writable;
  /** quillfern's standard output. */
  output: Readable;
}

export interface RequestOptions {
  /**
   * This request's time limit in milliseconds. Default: the client's; for `a11y_type` the
   * client's plus twice the time its text takes at quillfern's key pacing.
   */
  timeoutMs?: number;
  /**
   * Gives up the request when aborted: it rejects with the signal's reason, and a request
   * already written is followed at once by `cancel` (as on a timeout).
   */
  signal?: AbortSignal;
}

export interface CloseOptions {
  /**
   * How long the whole close may take (2000 ms). A quillfern still working on a request, or
   * not gone after three quarters of it, gets SIGTERM (it stops between two runs of keys or
   * wheel steps and lets up whatever it holds); one not gone at the end gets SIGKILL.
   */
  graceMs?: number;
}

/** How the quillfern process ended. */
export interface ExitInfo {
  code: number | null;
  signal: NodeJS.Signals | null;
  /** What it wrote on standard error (the first 64 KiB); quillfern itself never writes there. */
  stderr: string;
}

interface Pending {
  op: Op;
  id: number;
  line: string;
  timeoutMs: number;
  resolve: (result: never) => void;
  reject: (error: Error) => void;
  timer?: NodeJS.Timeout;
  abandoned: boolean;
  // Removes the abort listener once the request is settled.
  detach?: () => void;
}

const DEFAULT_TIMEOUT_MS = 10000;
/** quillfern's pause after every key event it posts. */
const KEY_PACING_MS = 12;
/** quillfern's longest run of characters in one key event pair. */
const TYPED_RUN_CHARACTERS = 8;

/**
 * How long quillfern takes to type `text`: a key down and up, each followed by the key
 * pacing, for every run of up to eight characters and for every Tab or Return.
 */
export function typingTimeMs(text: string): number {
  let pairs = 0;
  let run = 0;
  for (const character of text) {
    if (character === '\t' || character === '\n') {
      if (run > 0) pairs += 1;
      run = 0;
      pairs += 1;
    } else if (++run === TYPED_RUN_CHARACTERS) {
      pairs += 1;
      run = 0;
    }
  }
  if (run > 0) pairs += 1;
  return pairs * 2 * KEY_PACING_MS;
}
const DEFAULT_GRACE_MS = 2000;
/** The longest line read from quillfern: far above its largest response (a 3 MiB tree). */
export const MAX_RESPONSE_LINE_BYTES = 16 * 1024 * 1024;

export interface Quillfern {
  /** The process ended (started clients) or quillfern's output ended (attached clients). */
  on(event: 'exit', listener: (info: ExitInfo) => void): this;
  once(event: 'exit', listener: (info: ExitInfo) => void): this;
}

export class Quillfern extends EventEmitter {
  private readonly input: Writable;
  private readonly child?: ChildProcess;
  private readonly timeoutMs: number;
  private readonly trace?: (direction: TraceDirection, line: string) => void;
  private readonly waiting: Pending[] = [];
  private readonly answering: Pending[] = [];
  private nextId = 1;
  private ended?: ExitInfo;
  private endReason = '';
  private brokenReason?: string;
  private closing?: Promise<ExitInfo | undefined>;
  private stderr = '';
  private readonly exitPromise: Promise<ExitInfo>;

  /** Starts quillfern as a child of this process, guarding `hostPid`. */
  static async start(options: StartOptions = {}): Promise<Quillfern> {
    const binary = locateQuillfern(options.binary, process.env, undefined, options.env ?? process.env);
    const args = ['--host-pid', String(options.hostPid ?? process.pid)];
    if (options.logFile !== undefined) args.push('--log-file', options.logFile);
    const child = spawn(binary, args, {
      env: options.env ?? process.env,
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    await new Promise<void>((resolve, reject) => {
      child.once('spawn', resolve);
      child.once('error', reject);
    });
    return new Quillfern(child.stdin!, child.stdout!, options, child);
  }

  /** Talks to a quillfern that the host started itself, over its standard input and output. */
  static attach(options: AttachOptions): Quillfern {
    return new Quillfern(options.input, options.output, options);
  }

  private constructor(input: Writable, output: Readable, options: CommonOptions, child?: ChildProcess) {
    super();
    this.input = input;
    this.child = child;
    this.timeoutMs = options.timeoutMs ?? DEFAULT_TIMEOUT_MS;
    this.trace = options.trace;
    // A write after the process ended fails with EPIPE; the exit handling reports it.
    input.on('error', () => {});
    onLines(output, (line) => this.receive(line), {
      maxLineBytes: MAX_RESPONSE_LINE_BYTES,
      overflow: () => this.breakOff(output, `it wrote a line longer than ${MAX_RESPONSE_LINE_BYTES} bytes`),
    });
    this.exitPromise = new Promise((resolve) => this.once('exit', resolve));
    if (child) {
      child.on('error', () => {});  // a failed kill; the end is reported by 'close' below
      child.stderr!.setEncoding('utf8');
      child.stderr!.on('data', (text: string) => (this.stderr = keepCapped(this.stderr, text)));
      child.on('close', (code, signal) =>
        this.finish({ code, signal, stderr: this.stderr }, this.brokenReason ?? exitText(code, signal)));
    } else {
      output.on('close', () =>
        this.finish({ code: null, signal: null, stderr: '' }, this.brokenReason ?? 'its output closed'));
      output.on('end', () => this.finish({ code: null, signal: null, stderr: '' }, 'its output ended'));
    }
  }

  /** The pid of a started quillfern. */
  get pid(): number | undefined {
    return this.child?.pid;
  }

  /** How the process ended, once it has. */
  get exitInfo(): ExitInfo | undefined {
    return this.ended;
  }

  /**
   * Whether macOS lets quillfern use accessibility (through `a11y_probe`, allowed in any
   * state): `granted`; `denied` until the user allows the responsible application (see
   * docs/permissions.md); `unavailable` when the accessibility system does not answer.
   */
  async accessibilityStatus(options?: RequestOptions): Promise<'granted' | 'denied' | 'unavailable'> {
    try {
      await this.a11yProbe(options);
      return 'granted';
    } catch (error) {
      if (error instanceof QuillfernError && error.code === 'macos_accessibility_denied') return 'denied';
      if (error instanceof QuillfernError && error.code === 'a11y_unavailable') return 'unavailable';
      throw error;
    }
  }

  /**
   * Sends one request; resolves with its result or rejects with one of the three errors (or
   * the abort reason of `options.signal`).
   */
  request<O extends Op>(op: O, params: Params<O>, options: RequestOptions = {}): Promise<ResultMap[O]> {
    return new Promise<ResultMap[O]>((resolve, reject) => {
      if (this.ended) {
        reject(new QuillfernExitedError(op, this.endReason));
        return;
      }
      if (this.closing && op !== 'close') {
        reject(new QuillfernExitedError(op, 'the host closed the client'));
        return;
      }
      const { signal } = options;
      if (signal?.aborted) {
        reject(signal.reason);
        return;
      }
      const id = this.nextId++;
      // op and id lead the line, and no member of params can replace them.
      const line = JSON.stringify(Object.assign({ op, id }, params, { op, id }));
      const typed = op === 'a11y_type' ? typingTimeMs(String((params as { text?: unknown }).text ?? '')) : 0;
      const pending: Pending = {
        op,
        id,
        line,
        timeoutMs: options.timeoutMs ?? this.timeoutMs + 2 * typed,
        resolve: ((result: never) => {
          pending.detach?.();
          resolve(result);
        }) as (result: never) => void,
        reject: (error: Error) => {
          pending.detach?.();
          reject(error);
        },
        abandoned: false,
      };
      if (signal) {
        const onAbort = () => this.giveUp(pending, signal.reason as Error);
        signal.addEventListener('abort', onAbort, { once: true });
        pending.detach = () => signal.removeEventListener('abort', onAbort);
      }
      this.waiting.push(pending);
      this.pump();
    });
  }

  hello(params: Params<'hello'> = { protocol: 1 }, options?: RequestOptions) {
    return this.request('hello', params, options);
  }
  a11yProbe(options?: RequestOptions) {
    return this.request('a11y_probe', {}, options);
  }
  open(options?: RequestOptions) {
    return this.request('open', {}, options);
  }
  captureBegin(options?: RequestOptions) {
    return this.request('capture_begin', {}, options);
  }
  frameBind(params: Params<'frame_bind'>, options?: RequestOptions) {
    return this.request('frame_bind', params, options);
  }
  act(params: Params<'act'>, options?: RequestOptions) {
    return this.request('act', params, options);
  }
  cancel(options?: RequestOptions) {
    return this.request('cancel', {}, options);
  }
  pause(options?: RequestOptions) {
    return this.request('pause', {}, options);
  }
  a11ySnapshot(params: Params<'a11y_snapshot'> = {}, options?: RequestOptions) {
    return this.request('a11y_snapshot', params, options);
  }
  a11yAct(params: Params<'a11y_act'>, options?: RequestOptions) {
    return this.request('a11y_act', params, options);
  }
  a11yKey(params: Params<'a11y_key'>, options?: RequestOptions) {
    return this.request('a11y_key', params, options);
  }
  a11yType(params: Params<'a11y_type'>, options?: RequestOptions) {
    return this.request('a11y_type', params, options);
  }
  a11yMenu(params: Params<'a11y_menu'>, options?: RequestOptions) {
    return this.request('a11y_menu', params, options);
  }
  a11yActivate(params: Params<'a11y_activate'>, options?: RequestOptions) {
    return this.request('a11y_activate', params, options);
  }
  a11yListWindows(params: Params<'a11y_list_windows'> = {}, options?: RequestOptions) {
    return this.request('a11y_list_windows', params, options);
  }
  a11yRead(params: Params<'a11y_read'>, options?: RequestOptions) {
    return this.request('a11y_read', params, options);
  }
  /** Always refused: `unsupported` once its checks pass (quillfern never captures images). */
  captureWindow(params: Params<'capture_window'>, options?: RequestOptions) {
    return this.request('capture_window', params, options);
  }

  /**
   * Ends the session: drops the requests not yet written, sends `close` (quillfern releases
   * any held mouse button and exits), closes quillfern's input, and kills a started process
   * that has not ended when the grace period is over. The grace period bounds the whole close,
   * however many requests were queued. Resolves with how a started process ended; never
   * rejects.
   */
  close(options: CloseOptions = {}): Promise<ExitInfo | undefined> {
    this.closing ??= this.closeWithin(options.graceMs ?? DEFAULT_GRACE_MS);
    return this.closing;
  }

  private async closeWithin(graceMs: number): Promise<ExitInfo | undefined> {
    const start = Date.now();
    const deadline = start + graceMs;
    const terminateAt = start + Math.floor((graceMs * 3) / 4);
    if (!this.ended) {
      for (const pending of this.waiting.splice(0)) {
        pending.reject(new QuillfernExitedError(pending.op, 'the host closed the client'));
      }
      if (this.answering.length > 0 && this.child) {
        // quillfern reads no request while it works (a long text, a scroll): `close` would
        // wait behind it. A stop signal ends the work between two runs, lets up whatever is
        // held and ends the process.
        this.child.kill('SIGTERM');
      } else {
        // Refused before hello (invalid_state); the end of input then ends the process.
        const said = this.request('close', {}, { timeoutMs: graceMs }).catch(() => undefined);
        await raceTimer(said, this.child ? terminateAt : deadline);
      }
      this.input.end();
    }
    if (!this.child) return undefined;
    if (!this.ended && !(await raceTimer(this.exitPromise, terminateAt))) this.child.kill('SIGTERM');
    if (!this.ended && !(await raceTimer(this.exitPromise, deadline))) this.child.kill('SIGKILL');
    return this.exitPromise;
  }

  // A request the host no longer waits for (aborted or timed out). One not yet written is
  // dropped; one written is followed at once by `cancel`, so the interaction it began is
  // dropped before anything else is sent.
  private giveUp(pending: Pending, error: Error): void {
    if (pending.abandoned || this.ended) return;
    const waitingAt = this.waiting.indexOf(pending);
    if (waitingAt >= 0) {
      this.waiting.splice(waitingAt, 1);
      pending.reject(error);
      return;
    }
    if (!this.answering.includes(pending)) return;  // already answered
    clearTimeout(pending.timer);
    pending.reject(error);
    if (pending.op !== 'cancel' && pending.op !== 'close' && !this.closing) {
      // Queued while `pending` still holds the line, then put ahead of every request waiting.
      this.request('cancel', {}).catch(() => undefined);
      this.waiting.unshift(this.waiting.pop()!);
    }
    pending.abandoned = true;
    this.pump();
  }

  // Writes the next request once the one before it is answered or has timed out.
  private pump(): void {
    if (this.ended || this.answering.some((p) => !p.abandoned)) return;
    const next = this.waiting.shift();
    if (!next) return;
    if (this.input.writableEnded) {
      next.reject(new QuillfernExitedError(next.op, 'its input was closed'));
      this.pump();
      return;
    }
    this.answering.push(next);
    next.timer = setTimeout(() => this.giveUp(next, new QuillfernTimeoutError(next.op, next.timeoutMs)), next.timeoutMs);
    this.trace?.('send', next.line);
    this.input.write(`${next.line}\n`);
  }

  private receive(line: string): void {
    this.trace?.('receive', line);
    const { id, response } = parseResponse(line);
    // A numeric id names its request; a line without one answers the oldest written request.
    const index = typeof id === 'number'
      ? this.answering.findIndex((p) => p.id === id)
      : this.answering.length > 0 ? 0 : -1;
    if (index < 0) {
      this.trace?.('drop', line);
      return;
    }
    // Answers come in order: the timed-out requests written before this one get none now.
    const [pending] = this.answering.splice(0, index + 1).slice(-1);
    clearTimeout(pending.timer);
    if (!pending.abandoned) this.settle(pending, response);
    this.pump();
  }

  private settle(pending: Pending, response: Response | undefined): void {
    if (response === undefined) {
      pending.reject(new Error(`quillfern answered ${pending.op} with a line that is not a response`));
    } else if (response.ok) {
      pending.resolve(response.result as never);
    } else {
      pending.reject(new QuillfernError(pending.op, response.id, response.error));
    }
  }

  // The peer broke the framing: nothing it says can be trusted any longer.
  private breakOff(output: Readable, reason: string): void {
    this.brokenReason = reason;
    this.child?.kill('SIGKILL');
    this.input.end();
    output.destroy();
  }

  private finish(info: ExitInfo, reason: string): void {
    if (this.ended) return;
    this.ended = info;
    this.endReason = reason;
    for (const pending of [...this.answering, ...this.waiting]) {
      clearTimeout(pending.timer);
      if (!pending.abandoned) pending.reject(new QuillfernExitedError(pending.op, reason));
    }
    this.answering.length = 0;
    this.waiting.length = 0;
    this.emit('exit', info);
  }
}

// The id a line echoes, and the response it holds; `response` is undefined when the line
// holds none this client could act on: not JSON, not an object, an id that is neither a
// number nor null, a success without its result object, or a refusal without an error object
// carrying a code.
function parseResponse(line: string): { id?: unknown; response?: Response } {
  let value: unknown;
  try {
    value = JSON.parse(line);
  } catch {
    return {};
  }
  if (!isObject(value)) return {};
  const id = value.id;
  if (id !== null && typeof id !== 'number') return { id };
  if (value.ok === true) return isObject(value.result) ? { id, response: value as unknown as Response } : { id };
  if (value.ok !== false || !isObject(value.error) || typeof value.error.code !== 'string') return { id };
  const error = value.error;
  if ('menu' in error && !isObject(error.menu)) return { id };
  if ('candidates' in error && !Array.isArray(error.candidates)) return { id };
  return { id, response: value as unknown as Response };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Resolves true when `promise` settles before `deadline` (a Date.now() value), else false.
async function raceTimer(promise: Promise<unknown>, deadline: number): Promise<boolean> {
  let timer: NodeJS.Timeout | undefined;
  const late = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), Math.max(0, deadline - Date.now()));
  });
  try {
    return await Promise.race([promise.then(() => true), late]);
  } finally {
    clearTimeout(timer);
  }
}

function exitText(code: number | null, signal: NodeJS.Signals | null): string {
  return signal ? `it was ended by ${signal}` : `it exited with status ${code}`;
}
