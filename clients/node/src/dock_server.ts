// The host's side of perchlet: one Unix-domain socket that every workspace's perchlet
// connects back to. `open` starts a perchlet for a workspace and resolves once its hello line
// names this host and that workspace; the workspace then takes badges and reports the Dock
// icon's activations and a termination by other means ("close").
import { spawn, type ChildProcess } from 'node:child_process';
import { EventEmitter } from 'node:events';
import * as fs from 'node:fs';
import * as net from 'node:net';
import * as os from 'node:os';
import * as path from 'node:path';

import { keepCapped, onLines } from './lines';

export interface DockServerOptions {
  /** The perchlet executable (on macOS the one inside the bundle: perchlet.app/Contents/MacOS/perchlet). */
  perchlet: string;
  /** The host id every perchlet says back in its hello line; no white space. */
  hostId: string;
  /** Where to listen; at most 103 bytes. Default: dock.sock in a new private temporary folder. */
  socketPath?: string;
  /** Handed to perchlet as --parent-pid (activation goes back to it on macOS 14+); default this process, 0 for none. */
  parentPid?: number;
  /**
   * How long `open` waits for the hello line, and how long a connection may stay without
   * saying hello before it is hung up on (10000 ms; perchlet tries to connect for about 5 s).
   */
  helloTimeoutMs?: number;
  /** perchlet's environment; default this process's. */
  env?: NodeJS.ProcessEnv;
}

/** How a perchlet process ended. */
export interface PerchletExit {
  code: number | null;
  signal: NodeJS.Signals | null;
}

const MAX_SOCKET_PATH_BYTES = 103;
/** The longest line read from a perchlet connection; its lines are a few words. */
export const MAX_DOCK_LINE_BYTES = 65536;
const DEFAULT_HELLO_TIMEOUT_MS = 10000;
const DEFAULT_GRACE_MS = 2000;

function checkId(what: string, id: string): void {
  if (id.length === 0 || /[\s]/u.test(id)) {
    throw new TypeError(`${what} must be non-empty and without white space: ${JSON.stringify(id)}`);
  }
}

export interface DockWorkspace {
  /** The Dock icon was clicked (or the application became active); at most one per half second. */
  on(event: 'activate', listener: () => void): this;
  /** perchlet was terminated by other means than `quit` (for example from its Dock menu). */
  on(event: 'close', listener: () => void): this;
  /** The perchlet process ended. */
  on(event: 'exit', listener: (exit: PerchletExit) => void): this;
  once(event: 'activate' | 'close', listener: () => void): this;
  once(event: 'exit', listener: (exit: PerchletExit) => void): this;
}

/** One workspace's perchlet, connected and greeted. */
export class DockWorkspace extends EventEmitter {
  readonly spaceId: string;
  /** The perchlet process; the Linux stand-in reports what the Dock would show on its stdout. */
  readonly process: ChildProcess;
  private socket?: net.Socket;
  private exit?: PerchletExit;
  private readonly exited: Promise<PerchletExit>;

  /** @internal */
  constructor(spaceId: string, child: ChildProcess) {
    super();
    this.spaceId = spaceId;
    this.process = child;
    this.exited = new Promise((resolve) => {
      child.once('exit', (code, signal) => {
        this.exit = { code, signal };
        resolve(this.exit);
        this.emit('exit', this.exit);
      });
    });
  }

  /** @internal */
  attach(socket: net.Socket, lines: (deliver: (line: string) => void) => void): void {
    this.socket = socket;
    socket.on('error', () => {});
    lines((line) => {
      if (line === 'activate') this.emit('activate');
      else if (line === 'close') this.emit('close');
    });
  }

  /** Shows `count` on the Dock badge ("99+" from 100 on); 0 removes the badge. */
  setBadge(count: number | bigint | string): void {
    const text = String(count);
    if (!/^[0-9]+$/.test(text)) throw new RangeError(`a badge is a whole number from 0 on: ${text}`);
    this.send(`badge ${text}`);
  }

  /** Tells perchlet to quit and waits for it to end; kills it after the grace period. */
  async quit(options: { graceMs?: number } = {}): Promise<PerchletExit> {
    if (this.exit) return this.exit;
    if (this.socket && !this.socket.destroyed) this.socket.write('quit\n');
    const timer = setTimeout(() => this.process.kill('SIGKILL'), options.graceMs ?? DEFAULT_GRACE_MS);
    const exit = await this.exited;
    clearTimeout(timer);
    this.socket?.destroy();
    return exit;
  }

  private send(line: string): void {
    if (!this.socket || this.socket.destroyed) throw new Error(`perchlet of workspace ${this.spaceId} is not connected`);
    this.socket.write(`${line}\n`);
  }
}

interface Greeting {
  resolve: (socket: net.Socket, lines: (deliver: (line: string) => void) => void) => void;
  fail: (error: Error) => void;
}

export interface DockServer {
  /** A workspace's Dock icon was activated. */
  on(event: 'activate', listener: (workspace: DockWorkspace) => void): this;
  /** A workspace's perchlet was terminated by other means than `quit`. */
  on(event: 'close', listener: (workspace: DockWorkspace) => void): this;
}

export class DockServer extends EventEmitter {
  readonly socketPath: string;
  private readonly options: DockServerOptions;
  private readonly server: net.Server;
  private readonly ownDir?: string;
  private readonly greetings = new Map<string, Greeting>();
  private readonly workspaces = new Map<string, DockWorkspace>();
  private readonly connections = new Set<net.Socket>();
  private closed = false;

  /** Listens on the socket; perchlets are started by `open`. */
  static async listen(options: DockServerOptions): Promise<DockServer> {
    checkId('the host id', options.hostId);
    let ownDir: string | undefined;
    let socketPath: string;
    if (options.socketPath === undefined) {
      ownDir = fs.mkdtempSync(path.join(os.tmpdir(), 'perchlet-'));
      socketPath = path.join(ownDir, 'dock.sock');
    } else {
      socketPath = options.socketPath;
    }
    if (Buffer.byteLength(socketPath) > MAX_SOCKET_PATH_BYTES) {
      throw new RangeError(`perchlet cannot reach a socket path longer than ${MAX_SOCKET_PATH_BYTES} bytes`);
    }
    const dock = new DockServer(options, socketPath, ownDir);
    await new Promise<void>((resolve, reject) => {
      dock.server.once('error', reject);
      dock.server.listen(socketPath, resolve);
    });
    return dock;
  }

  private constructor(options: DockServerOptions, socketPath: string, ownDir?: string) {
    super();
    this.options = options;
    this.socketPath = socketPath;
    this.ownDir = ownDir;
    this.server = net.createServer((socket: net.Socket) => this.greet(socket));
  }

  /** The greeted workspace of that id, if any. */
  workspace(spaceId: string): DockWorkspace | undefined {
    return this.workspaces.get(spaceId);
  }

  /** Starts the workspace's perchlet and resolves once it has connected and said hello. */
  open(spaceId: string): Promise<DockWorkspace> {
    checkId('a workspace id', spaceId);
    if (this.closed) return Promise.reject(new Error('the dock server is closed'));
    if (this.workspaces.has(spaceId) || this.greetings.has(spaceId)) {
      return Promise.reject(new Error(`workspace ${spaceId} already has a perchlet`));
    }
    const args = ['--socket', this.socketPath, '--space', spaceId, '--host', this.options.hostId];
    const parentPid = this.options.parentPid ?? process.pid;
    if (parentPid > 0) args.push('--parent-pid', String(parentPid));
    const child = spawn(this.options.perchlet, args, {
      env: this.options.env ?? process.env,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const workspace = new DockWorkspace(spaceId, child);
    return new Promise<DockWorkspace>((resolve, reject) => {
      let stderr = '';
      child.stderr!.setEncoding('utf8');
      child.stderr!.on('data', (text: string) => (stderr = keepCapped(stderr, text)));
      const fail = (error: Error) => {
        clearTimeout(timer);
        this.greetings.delete(spaceId);
        child.kill('SIGKILL');
        reject(error);
      };
      const timer = setTimeout(
        () => fail(new Error(`perchlet of workspace ${spaceId} did not say hello in time`)),
        this.options.helloTimeoutMs ?? DEFAULT_HELLO_TIMEOUT_MS,
      );
      child.on('error', (error) => {
        if (this.greetings.has(spaceId)) fail(error);
      });
      child.once('exit', (code, signal) => {
        if (!this.greetings.has(spaceId)) return;
        const how = signal ? `was ended by ${signal}` : `exited with status ${code}`;
        fail(new Error(`perchlet of workspace ${spaceId} ${how} before saying hello${stderr ? `: ${stderr.trim()}` : ''}`));
      });
      this.greetings.set(spaceId, {
        fail,
        resolve: (socket, lines) => {
          clearTimeout(timer);
          this.greetings.delete(spaceId);
          this.workspaces.set(spaceId, workspace);
          workspace.attach(socket, lines);
          workspace.on('activate', () => this.emit('activate', workspace));
          workspace.on('close', () => this.emit('close', workspace));
          workspace.once('exit', () => this.workspaces.delete(spaceId));
          resolve(workspace);
        },
      });
    });
  }

  /**
   * Quits every perchlet, hangs up on every other connection (stopping to listen waits for
   * all of them), stops listening and removes the socket.
   */
  async close(): Promise<void> {
    this.closed = true;
    const stopped = new Promise<void>((resolve) => this.server.close(() => resolve()));
    for (const [spaceId, greeting] of this.greetings) {
      greeting.fail(new Error(`the dock server closed before perchlet of workspace ${spaceId} said hello`));
    }
    await Promise.all([...this.workspaces.values()].map((workspace) => workspace.quit()));
    for (const socket of this.connections) socket.destroy();
    await stopped;
    if (this.ownDir) fs.rmSync(this.ownDir, { recursive: true, force: true });
  }

  // The first line of a connection must be this host's hello for a workspace being opened,
  // said within the hello time limit; anything else is not one of our perchlets and is hung
  // up on, as is a connection whose line outgrows any perchlet's.
  private greet(socket: net.Socket): void {
    socket.on('error', () => {});
    if (this.closed) {
      socket.destroy();
      return;
    }
    this.connections.add(socket);
    socket.once('close', () => this.connections.delete(socket));
    const silence = setTimeout(() => socket.destroy(), this.options.helloTimeoutMs ?? DEFAULT_HELLO_TIMEOUT_MS);
    socket.once('close', () => clearTimeout(silence));
    let listener: ((line: string) => void) | undefined;
    const limit = { maxLineBytes: MAX_DOCK_LINE_BYTES, overflow: () => socket.destroy() };
    onLines(socket, (line) => {
      if (listener) {
        listener(line);
        return;
      }
      const [word, host, space, ...rest] = line.split(' ');
      const greeting = space === undefined ? undefined : this.greetings.get(space);
      if (word !== 'hello' || host !== this.options.hostId || rest.length > 0 || !greeting) {
        socket.destroy();
        return;
      }
      clearTimeout(silence);
      greeting.resolve(socket, (deliver) => (listener = deliver));
    }, limit);
  }
}
