// The one quillfern session the server keeps: started through the host kit on first need,
// greeted and opened, and started again on the next call after the process ended.
//
// Tool calls reach it one at a time, in the order they came: quillfern holds one capture,
// one binding and one tree, and every screenshot or snapshot replaces them, so two calls that
// interleave would spoil each other's. Every id handed to the model is scoped to the server's
// run and to the quillfern process it came from (`scope`), so an id from before a restart is
// recognised and refused instead of naming whatever the new process numbered the same way.
import { randomBytes } from 'node:crypto';

import { Quillfern, QuillfernExitedError, QuillfernTimeoutError } from 'quillfern-host';

import type { ServerConfig } from './config';
import { refusal, Refusal } from './refusals';

/** How one call reaches quillfern: the open client and the scope of its ids. */
export interface Lease {
  client: Quillfern;
  scope: string;
}

export class HostSession {
  private client?: Quillfern;
  private starting?: Promise<Quillfern>;
  // Counts the quillfern processes started; a scope names one of them.
  private generation = 0;
  private readonly run = randomBytes(4).toString('hex');
  private line: Promise<unknown> = Promise.resolve();
  // quillfern could not run at all (it ended as it started, or could not be started): a fault
  // of the configuration, said on every call and never retried.
  private broken?: Refusal;

  constructor(private readonly config: ServerConfig) {}

  /**
   * Runs `work` once every call before it has finished, with the open session. A call
   * cancelled while it waits never starts; one cancelled while it runs has quillfern stopped
   * (SIGTERM: it ends a text or scroll between two runs and lets up what it holds), since
   * quillfern reads no request until the one it works on is done.
   */
  use<T>(signal: AbortSignal | undefined, work: (lease: Lease) => Promise<T>): Promise<T> {
    const turn = this.line.then(async () => {
      throwIfCancelled(signal);
      const client = await this.get();
      throwIfCancelled(signal);
      const stop = () => void this.stop(client);
      signal?.addEventListener('abort', stop, { once: true });
      try {
        return await work({ client, scope: `${this.run}g${this.generation}` });
      } catch (error) {
        if (signal?.aborted) throw cancelledRefusal();
        if (error instanceof QuillfernTimeoutError) {
          // quillfern may still be typing or scrolling: stop it before anything else is sent.
          await this.stop(client);
          throw new Refusal(refusal('timeout',
            'quillfern did not answer in time; what it was doing may have partly happened, and it was stopped',
            'Take a new screenshot or snapshot to see the desktop as it is now.'));
        }
        throw error;
      } finally {
        signal?.removeEventListener('abort', stop);
      }
    });
    this.line = turn.catch(() => undefined);
    return turn;
  }

  /** Ends quillfern (close, SIGTERM while it works, SIGKILL as the last resort). */
  async close(): Promise<void> {
    const client = this.client;
    this.client = undefined;
    await (client ?? (await this.starting?.catch(() => undefined)))?.close();
  }

  /** Ends `client` so that the next call starts a new quillfern (after a cancel or timeout). */
  async stop(client: Quillfern): Promise<void> {
    if (this.client === client) this.client = undefined;
    await client.close();
  }

  private get(): Promise<Quillfern> {
    if (this.broken) return Promise.reject(this.broken);
    if (this.client && !this.client.exitInfo) return Promise.resolve(this.client);
    this.starting ??= this.start().finally(() => (this.starting = undefined));
    return this.starting;
  }

  private async start(): Promise<Quillfern> {
    let client: Quillfern;
    try {
      client = await Quillfern.start({ binary: this.config.binary, hostPid: this.config.hostPid, env: this.config.env });
    } catch (error) {
      this.broken = new Refusal(refusal('helper_unusable',
        `quillfern could not be started (${this.config.binary}: ${error instanceof Error ? error.message : String(error)})`,
        'Tell the user: the server\'s configuration is wrong (QUILLFERN_BINARY); restart the server once it is fixed.'));
      throw this.broken;
    }
    this.generation += 1;
    try {
      await client.hello();
      await client.open();
    } catch (error) {
      await client.close();
      if (error instanceof QuillfernExitedError) {
        // quillfern ends at once, saying nothing, when its command line is refused.
        this.broken = new Refusal(refusal('helper_unusable',
          `quillfern ended as soon as it started (QUILLFERN_HOST_PID=${this.config.hostPid}, binary ${this.config.binary})`,
          'Tell the user: the server\'s configuration is wrong; restart the server once it is fixed.'));
        throw this.broken;
      }
      throw error;
    }
    this.client = client;
    return client;
  }
}

/** The refusal of a call the client cancelled. */
export function cancelledRefusal(): Refusal {
  return new Refusal(refusal('cancelled', 'the call was cancelled; what it was doing may have partly happened',
                             'Take a new screenshot or snapshot to see the desktop as it is now.'));
}

function throwIfCancelled(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw cancelledRefusal();
}
