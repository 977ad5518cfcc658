// Where Quillfern.start finds the quillfern binary when the host names none: the environment
// variable first (a development build, a test), then the packaged location beside this
// package. Inside an Electron archive a binary cannot be run, so its unpacked copy is used.
import * as fs from 'node:fs';
import * as path from 'node:path';

/** The environment variable naming the quillfern binary. */
export const BINARY_VARIABLE = 'QUILLFERN_BINARY';

/** This package's folder (dist/ is one below it). */
export const PACKAGE_DIR = path.resolve(__dirname, '..');

export function locateQuillfern(
  binary: string | undefined,
  env: NodeJS.ProcessEnv,
  packageDir: string = PACKAGE_DIR,
): string {
  if (binary !== undefined) return binary;
  const named = env[BINARY_VARIABLE];
  if (named) return named;
  const packaged = path.join(packageDir, 'bin', 'quillfern').replace(/\.asar([\\/])/, '.asar.unpacked$1');
  if (fs.existsSync(packaged)) return packaged;
  throw new Error(
    `quillfern was not found: no binary option was given, ${BINARY_VARIABLE} is not set, ` +
      `and ${packaged} does not exist`,
  );
}
