// The server's settings, all from its environment (an MCP client starts it with a command
// line and environment variables and nothing else). A setting that cannot work is refused
// here, at start, rather than failing every tool call.
import { execFileSync } from 'node:child_process';

import { SCREENCAPTURE, X11_IMPORT } from './screen_capture';

export interface ServerConfig {
  /** The quillfern binary; undefined: the host kit finds it (its bin/quillfern). */
  binary: string | undefined;
  /** The pid quillfern guards as its host. */
  hostPid: number;
  /** The longest side of a screenshot, in pixels. */
  maxEdge: number;
  /** The command that captures a display on a Mac. */
  screencapture?: string;
  /** The command that captures a display on X11; neither: the stand-in's screen is drawn instead. */
  x11Import?: string;
  /** quillfern's environment (the stand-in's desktop and event log travel in it). */
  env: NodeJS.ProcessEnv;
}

export const DEFAULT_MAX_EDGE = 1568;
/** quillfern's own bounds of `--host-pid`. */
const HOST_PID_MIN = 2;
const HOST_PID_MAX = 4294967295;

function integerSetting(name: string, text: string | undefined, fallback: number, min: number, max: number): number {
  if (text === undefined || text === '') return fallback;
  const value = Number(text);
  if (!/^[0-9]+$/.test(text) || value < min || value > max) {
    throw new Error(`${name} must be an integer from ${min} to ${max}, not ${JSON.stringify(text)}`);
  }
  return value;
}

/** The parent of `pid`, as `ps` reads it; undefined when it cannot be read. */
function parentOf(pid: number): number | undefined {
  try {
    const text = execFileSync('ps', ['-o', 'ppid=', '-p', String(pid)], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    const parent = Number(text.trim());
    return Number.isSafeInteger(parent) && parent > 0 ? parent : undefined;
  } catch {
    return undefined;
  }
}

/** Whether `pid` is this process or one of its ancestors (pid 1 excepted). */
export function isSelfOrAncestor(pid: number, parentOfPid: (pid: number) => number | undefined = parentOf): boolean {
  if (pid === process.pid) return true;
  let current: number | undefined = process.ppid;
  for (let steps = 0; current !== undefined && current > 1 && steps < 128; ++steps) {
    if (current === pid) return true;
    current = parentOfPid(current);
  }
  return false;
}

export function configFromEnvironment(env: NodeJS.ProcessEnv = process.env): ServerConfig {
  // On a Mac the server's own pid: the agent application that started it is then an
  // ancestor of the host, which quillfern protects as the host's own.
  const hostPid = integerSetting('QUILLFERN_HOST_PID', env.QUILLFERN_HOST_PID, process.pid, HOST_PID_MIN, HOST_PID_MAX);
  // On a real desktop quillfern protects the host's side only: a host pid off the server's
  // own line would leave the agent application open to its own clicks. The stand-in's host
  // is a pid of its desktop file.
  if (!env.QUILLFERN_STANDIN_DESKTOP && !isSelfOrAncestor(hostPid)) {
    throw new Error(`QUILLFERN_HOST_PID ${hostPid} is neither this server nor one of its ancestors: ` +
                    'the agent application would not be protected');
  }
  return {
    // Without QUILLFERN_BINARY the kit looks where it ships quillfern (inside an Electron
    // application, the unpacked copy), and a failure names every place it looked.
    binary: env.QUILLFERN_BINARY || undefined,
    hostPid,
    maxEdge: integerSetting('QUILLFERN_MCP_MAX_EDGE', env.QUILLFERN_MCP_MAX_EDGE, DEFAULT_MAX_EDGE, 1, Number.MAX_SAFE_INTEGER),
    screencapture: env.QUILLFERN_MCP_SCREENCAPTURE || (process.platform === 'darwin' ? SCREENCAPTURE : undefined),
    // Off a Mac, quillfern drives the X11 desktop unless a stand-in desktop is named.
    x11Import: process.platform !== 'darwin' && !env.QUILLFERN_MCP_SCREENCAPTURE && !env.QUILLFERN_STANDIN_DESKTOP
      ? env.QUILLFERN_MCP_IMPORT || X11_IMPORT : undefined,
    env,
  };
}
