// Where Quillfern.start finds the quillfern binary when the host names none: the environment
// variable first (a development build, a test), then the packaged copy in bin/ beside this
// package. Inside an Electron archive a binary cannot be run, so its unpacked copy is used.
// The MCP server and any other host find it the same way.
import * as fs from 'node:fs';
import * as path from 'node:path';

/** The environment variable naming the quillfern binary. */
export const BINARY_VARIABLE = 'QUILLFERN_BINARY';

/** This package's folder (dist/ is one below it). */
export const PACKAGE_DIR = path.resolve(__dirname, '..');

/** The names a packaged binary may have in bin/, in the order they are tried. */
export const PACKAGED_BINARY_NAMES: readonly string[] = ['quillfern'];

/** The packaged binaries looked for, in order: inside an Electron archive, their unpacked copies. */
export function packagedCandidates(packageDir: string = PACKAGE_DIR): string[] {
  return PACKAGED_BINARY_NAMES.map((name) =>
    path.join(packageDir, 'bin', name).replace(/\.asar([\\/])/, '.asar.unpacked$1'));
}

export function locateQuillfern(
  binary: string | undefined,
  env: NodeJS.ProcessEnv,
  packageDir: string = PACKAGE_DIR,
): string {
  if (binary !== undefined) return binary;
  const named = env[BINARY_VARIABLE];
  if (named) return named;
  const candidates = packagedCandidates(packageDir);
  const found = candidates.find((candidate) => fs.existsSync(candidate));
  if (found !== undefined) return found;
  const places = candidates.length === 1 ? `${candidates[0]} does not exist` : `none of ${candidates.join(', ')} exists`;
  throw new Error(
    `quillfern was not found: no binary option was given, ${BINARY_VARIABLE} is not set, and ${places}`,
  );
}
