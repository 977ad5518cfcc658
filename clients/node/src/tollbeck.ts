// A typed face for tollbeck.node: the host asks macOS, within a time limit, whether it may
// post notifications. The call blocks the JavaScript thread for at most the limit (30 s);
// the asynchronous form makes the same call on a worker thread instead, so that an event
// loop (an Electron main process) never stalls.
import * as path from 'node:path';
import { Worker } from 'node:worker_threads';

export type AuthorizationStatus = 'not-determined' | 'denied' | 'authorized' | 'provisional' | 'unknown';

/** Why the query ended without the system's answer (status is then "unknown", settings 0). */
export type AuthorizationReason = 'no-bundle' | 'no-bundle-proxy' | 'timeout';

/** The system's values of alertSetting, soundSetting and badgeSetting, passed on as they are. */
export const NotificationSetting = { notSupported: 0, disabled: 1, enabled: 2 } as const;

export interface AuthorizationResult {
  status: AuthorizationStatus;
  /** The host's main bundle identifier, or null when it has none. */
  bundleId: string | null;
  alertSetting: number;
  soundSetting: number;
  badgeSetting: number;
  /** Present only when the query ended without the system's answer. */
  reason?: AuthorizationReason;
}

export interface AuthorizationOptions {
  /** Time limit in milliseconds: above 0, at most 30000; otherwise 2000. */
  timeoutMs?: number;
}

export interface Tollbeck {
  /** Blocks this thread until the answer or the time limit. */
  getAuthorizationStatus(options?: AuthorizationOptions): AuthorizationResult;
  /** The same query on a worker thread: this thread goes on meanwhile. */
  getAuthorizationStatusAsync(options?: AuthorizationOptions): Promise<AuthorizationResult>;
}

/** What a worker thread is given: where to load tollbeck from, and the query's options. */
export interface QueryOrder {
  module: string;
  options?: AuthorizationOptions;
}

type Query = (options?: AuthorizationOptions) => AuthorizationResult;

/** Loads tollbeck and checks that it is tollbeck; `module` is a path or a package name. */
export function requireTollbeck(module: string): Query {
  // eslint-disable-next-line @typescript-eslint/no-require-imports
  const loaded = require(module) as { getAuthorizationStatus?: unknown };
  if (typeof loaded.getAuthorizationStatus !== 'function') {
    throw new TypeError(`${module} does not export getAuthorizationStatus`);
  }
  return loaded.getAuthorizationStatus as Query;
}

/**
 * Loads tollbeck: the built tollbeck.node at `modulePath`, or by default the `tollbeck`
 * package (its prebuilt binary, or the one npm built from source when it was installed).
 */
export function loadTollbeck(modulePath?: string): Tollbeck {
  const module = modulePath ?? 'tollbeck';
  const query = requireTollbeck(module);
  return {
    getAuthorizationStatus: (options) => (options === undefined ? query() : query(options)),
    getAuthorizationStatusAsync: (options) => queryOnWorker({ module, options }),
  };
}

// One worker per query: the query is rare, and a worker stuck for its whole time limit then
// holds up nothing else.
function queryOnWorker(order: QueryOrder): Promise<AuthorizationResult> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(path.join(__dirname, 'tollbeck_worker.js'), { workerData: order });
    let answered = false;
    worker.once('message', (result: AuthorizationResult) => {
      answered = true;
      resolve(result);
    });
    worker.once('error', reject);
    worker.once('exit', (code) => {
      if (!answered) reject(new Error(`tollbeck's worker thread ended (status ${code}) without an answer`));
    });
  });
}
