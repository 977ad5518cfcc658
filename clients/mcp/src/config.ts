// The server's settings, all from its environment (an MCP client starts it with a command
// line and environment variables and nothing else).
export interface ServerConfig {
  /** The quillfern binary; undefined: the host kit finds it (its bin/quillfern). */
  binary: string | undefined;
  /** The pid quillfern guards as its host. */
  hostPid: number;
  /** The longest side of a screenshot, in pixels. */
  maxEdge: number;
  /** quillfern's environment (the stand-in's desktop and event log travel in it). */
  env: NodeJS.ProcessEnv;
}

export const DEFAULT_MAX_EDGE = 1568;

function positiveInteger(name: string, text: string | undefined, fallback: number): number {
  if (text === undefined || text === '') return fallback;
  if (!/^[0-9]+$/.test(text) || Number(text) < 1 || !Number.isSafeInteger(Number(text))) {
    throw new Error(`${name} must be a positive integer, not ${JSON.stringify(text)}`);
  }
  return Number(text);
}

export function configFromEnvironment(env: NodeJS.ProcessEnv = process.env): ServerConfig {
  return {
    // Without QUILLFERN_BINARY the kit looks where it ships quillfern (inside an Electron
    // application, the unpacked copy), and a failure names every place it looked.
    binary: env.QUILLFERN_BINARY || undefined,
    // On a Mac the server's own pid: the agent application that started it is then an
    // ancestor of the host, which quillfern protects as the host's own.
    hostPid: positiveInteger('QUILLFERN_HOST_PID', env.QUILLFERN_HOST_PID, process.pid),
    maxEdge: positiveInteger('QUILLFERN_MCP_MAX_EDGE', env.QUILLFERN_MCP_MAX_EDGE, DEFAULT_MAX_EDGE),
    env,
  };
}
