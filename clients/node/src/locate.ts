// Where Quillfern.start finds the quillfern binary when the host names none: the environment
// variable first (a development build, a test), then the packaged copy in bin/ beside this
// package. Inside an Electron archive a binary cannot be run, so its unpacked copy is used.
// The MCP server and any other host find it the same way.
//
// One package can carry the binaries of several systems: the Mac's (universal) is bin/quillfern,
// Linux x64's is bin/linux-x64/quillfern (scripts/package-linux.sh). A session on the stand-in
// desktop (its desktop file given) runs quillfern-standin, the macOS code on the simulated
// desktop, looked for the same way.
import * as fs from 'node:fs';
import * as path from 'node:path';

/** The environment variable naming the quillfern binary. */
export const BINARY_VARIABLE = 'QUILLFERN_BINARY';

/** The environment variable naming the stand-in's desktop file. */
export const STANDIN_DESKTOP_VARIABLE = 'QUILLFERN_STANDIN_DESKTOP';

/** This package's folder (dist/ is one below it). */
export const PACKAGE_DIR = path.resolve(__dirname, '..');

/** The system a binary is looked for: Node's platform and architecture names. */
export interface Target {
  platform: string;
  arch: string;
}

const THIS_SYSTEM: Target = { platform: process.platform, arch: process.arch };

/** The names a packaged binary may have in bin/, in the order they are tried. */
export function packagedBinaryNames(standin: boolean, target: Target = THIS_SYSTEM): string[] {
  const program = standin ? 'quillfern-standin' : 'quillfern';
  const names = [program];
  if (target.platform !== 'darwin') names.unshift(`${target.platform}-${target.arch}/${program}`);
  return names;
}

/** The packaged binaries looked for, in order: inside an Electron archive, their unpacked copies. */
export function packagedCandidates(
  packageDir: string = PACKAGE_DIR,
  standin = false,
  target: Target = THIS_SYSTEM,
): string[] {
  return packagedBinaryNames(standin, target).map((name) =>
    path.join(packageDir, 'bin', name).replace(/\.asar([\\/])/, '.asar.unpacked$1'));
}

/**
 * The binary to run: `binary` when given, else the one `env` names, else the first packaged
 * one that exists. `sessionEnv` is the environment quillfern will run with: a stand-in desktop
 * named there asks for quillfern-standin.
 */
export function locateQuillfern(
  binary: string | undefined,
  env: NodeJS.ProcessEnv,
  packageDir: string = PACKAGE_DIR,
  sessionEnv: NodeJS.ProcessEnv = env,
  target: Target = THIS_SYSTEM,
): string {
  if (binary !== undefined) return binary;
  const named = env[BINARY_VARIABLE];
  if (named) return named;
  const candidates = packagedCandidates(packageDir, Boolean(sessionEnv[STANDIN_DESKTOP_VARIABLE]), target);
  const found = candidates.find((candidate) => fs.existsSync(candidate));
  if (found !== undefined) return found;
  const places = candidates.length === 1 ? `${candidates[0]} does not exist` : `none of ${candidates.join(', ')} exists`;
  throw new Error(
    `quillfern was not found: no binary option was given, ${BINARY_VARIABLE} is not set, and ${places}`,
  );
}
