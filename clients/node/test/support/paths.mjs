// Where the tests find the built binaries and the project's files. CTest names the builds in
// the environment; by hand, the defaults point at the top-level build/ folder.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../..');
const build = path.join(top, 'build');

export const quillfernBinary = process.env.QF_BINARY ?? path.join(build, 'quillfern-standin');
export const perchletBinary = process.env.PERCHLET_BINARY ?? path.join(build, 'dock', 'perchlet');
export const tollbeckModule = process.env.TOLLBECK_MODULE ?? path.join(build, 'notification', 'tollbeck.node');
// The GoogleTest programs that start the real quillfern (they write transcripts on request).
export const processTestPrograms = (process.env.QF_PROCESS_TESTS ?? [
  path.join(build, 'process_test'),
  path.join(build, 'standin_desktop_file_test'),
].join(path.delimiter)).split(path.delimiter).filter(Boolean);

export const schemaDir = path.join(top, 'docs', 'schema');
