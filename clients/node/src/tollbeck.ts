// A typed face for tollbeck.node: the host asks macOS, within a time limit, whether it may
// post notifications. The call blocks the JavaScript thread for at most the limit (30 s).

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
  getAuthorizationStatus(options?: AuthorizationOptions): AuthorizationResult;
}

/** Loads the built tollbeck.node from its path. */
export function loadTollbeck(modulePath: string): Tollbeck {
  // eslint-disable-next-line @typescript-eslint/no-require-imports
  const module = require(modulePath) as { getAuthorizationStatus?: unknown };
  if (typeof module.getAuthorizationStatus !== 'function') {
    throw new TypeError(`${modulePath} does not export getAuthorizationStatus`);
  }
  const query = module.getAuthorizationStatus as (options?: AuthorizationOptions) => AuthorizationResult;
  return { getAuthorizationStatus: (options) => (options === undefined ? query() : query(options)) };
}
