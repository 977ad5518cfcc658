// The host's side of quillfern: starts the helper with the host's pid (or talks over streams
// the host already has), writes one request line at a time in the order the calls were made,
// matches each response line to its request, and turns refusals into QuillfernError.
//
// quillfern answers every line in order, so the responses are matched to the requests by
// position and the echoed id is checked against it. A request that timed out stays in that
// line-up: its late answer is recognised and dropped, and the requests after it still get
// their own answers.
import { spawn, type ChildProcess } from 'node:child_process';
import { EventEmitter } from 'node:events';
import type { Readable, Writable } from 'node:stream';

import { QuillfernError, QuillfernExitedError, QuillfernTimeoutError } from './errors';
import type { Op, RequestMap, Response, ResultMap } from './generated/protocol';
import { onLines } from './lines';

/** The members of a request other than `op` and `id`, which the client fills in. */
export type Params<O extends Op> = Omit<RequestMap[O], 'op' | 'id'>;

export type TraceDirection = 'send' | 'receive';

export interface CommonOptions {
  /** Default time limit of every request in milliseconds (10000). */
  timeoutMs?: number;
  /** Called with every line written to or read from quillfern, without its line feed. */
  trace?: (direction: TraceDirection, line: string) => void;
}

export interface StartOptions extends CommonOptions {
  /** Path of the quillfern binary. */
  binary: string;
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
  /** This request's time limit in milliseconds. */
  timeoutMs?: number;
}

export interface CloseOptions {
  /** How long to wait for the process to end before killing it (2000 ms). */
  graceMs?: number;
}

/** How the quillfern process ended. */
export interface ExitInfo {
  code: number | null;
  signal: NodeJS.Signals | null;
  /** What it wrote on standard error; quillfern itself never writes there. */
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
}

const DEFAULT_TIMEOUT_MS = 10000;
const DEFAULT_GRACE_MS = 2000;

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
  private stderr = '';
  private readonly exitPromise: Promise<ExitInfo>;

  /** Starts quillfern as a child of this process, guarding `hostPid`. */
  static async start(options: StartOptions): Promise<Quillfern> {
    const args = ['--host-pid', String(options.hostPid ?? process.pid)];
    if (options.logFile !== undefined) args.push('--log-file', options.logFile);
    const child = spawn(options.binary, args, {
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
    onLines(output, (line) => this.receive(line));
    this.exitPromise = new Promise((resolve) => this.once('exit', resolve));
    if (child) {
      child.on('error', () => {});  // a failed kill; the end is reported by 'close' below
      child.stderr!.setEncoding('utf8');
      child.stderr!.on('data', (text: string) => (this.stderr += text));
      child.on('close', (code, signal) => this.finish({ code, signal, stderr: this.stderr }, exitText(code, signal)));
    } else {
      output.on('close', () => this.finish({ code: null, signal: null, stderr: '' }, 'its output closed'));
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

  /** Sends one request; resolves with its result or rejects with one of the three errors. */
  request<O extends Op>(op: O, params: Params<O>, options: RequestOptions = {}): Promise<ResultMap[O]> {
    return new Promise<ResultMap[O]>((resolve, reject) => {
      if (this.ended) {
        reject(new QuillfernExitedError(op, this.endReason));
        return;
      }
      const id = this.nextId++;
      // op and id lead the line, and no member of params can replace them.
      const line = JSON.stringify(Object.assign({ op, id }, params, { op, id }));
      this.waiting.push({
        op,
        id,
        line,
        timeoutMs: options.timeoutMs ?? this.timeoutMs,
        resolve: resolve as (result: never) => void,
        reject,
        abandoned: false,
      });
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
   * Ends the session: sends `close` (quillfern releases any held mouse button and exits),
   * closes quillfern's input, and kills a started process that has not ended after the grace
   * period. Resolves with how a started process ended; never rejects.
   */
  async close(options: CloseOptions = {}): Promise<ExitInfo | undefined> {
    const graceMs = options.graceMs ?? DEFAULT_GRACE_MS;
    if (!this.ended) {
      // Refused before hello (invalid_state); the end of input then ends the process.
      await this.request('close', {}, { timeoutMs: graceMs }).catch(() => undefined);
      this.input.end();
    }
    if (!this.child) return undefined;
    if (this.ended) return this.ended;
    let timer: NodeJS.Timeout | undefined;
    const killed = new Promise<void>((resolve) => {
      timer = setTimeout(() => {
        this.child!.kill('SIGKILL');
        resolve();
      }, graceMs);
    });
    await Promise.race([this.exitPromise, killed]);
    clearTimeout(timer);
    return this.exitPromise;
  }

  // Writes the next request once the one before it is answered or has timed out.
  private pump(): void {
    if (this.ended || this.answering.some((p) => !p.abandoned)) return;
    const next = this.waiting.shift();
    if (!next) return;
    this.answering.push(next);
    next.timer = setTimeout(() => {
      next.abandoned = true;
      next.reject(new QuillfernTimeoutError(next.op, next.timeoutMs));
      this.pump();
    }, next.timeoutMs);
    this.trace?.('send', next.line);
    this.input.write(`${next.line}\n`);
  }

  private receive(line: string): void {
    this.trace?.('receive', line);
    const pending = this.answering.shift();
    if (!pending) return;  // nothing was asked: not quillfern speaking
    clearTimeout(pending.timer);
    if (!pending.abandoned) this.settle(pending, line);
    this.pump();
  }

  private settle(pending: Pending, line: string): void {
    let response: Response;
    try {
      response = JSON.parse(line) as Response;
    } catch {
      pending.reject(new Error(`quillfern answered ${pending.op} with a line that is not JSON`));
      return;
    }
    if (response.id !== null && response.id !== pending.id) {
      pending.reject(new Error(`quillfern answered id ${response.id} where ${pending.id} was expected`));
    } else if (response.ok) {
      pending.resolve(response.result as never);
    } else {
      pending.reject(new QuillfernError(pending.op, response.id, response.error));
    }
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

function exitText(code: number | null, signal: NodeJS.Signals | null): string {
  return signal ? `it was ended by ${signal}` : `it exited with status ${code}`;
}
