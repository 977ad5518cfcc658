// Makes DIR the npm package `tollbeck` as it ships with prebuilt binaries: the entry point,
// the licence and a package.json that builds nothing. Its prebuilds/ are the caller's
// (scripts/package-macos.sh puts the universal macOS binary there).
//
//   node notification/tools/package-prebuilt.mjs DIR
//
// npm installs a folder as a link and runs its install script without installing its
// dependencies first, so the shipped package has no install script, and the one module its
// entry point needs, node-gyp-build, travels inside it (bundled: `npm pack` takes it along).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '..');
const top = path.resolve(source, '..');

function fail(message) {
  console.error(`package-prebuilt: ${message}`);
  process.exit(1);
}

const dir = process.argv[2];
if (!dir || process.argv.length !== 3) fail('usage: package-prebuilt.mjs DIR');
const loader = path.join(source, 'node_modules', 'node-gyp-build');
if (!fs.existsSync(path.join(loader, 'package.json'))) {
  fail(`${loader} is missing: run scripts/setup.sh (npm ci in notification/) first`);
}

const full = JSON.parse(fs.readFileSync(path.join(source, 'package.json'), 'utf8'));
const loaderVersion = full.dependencies['node-gyp-build'];
const bundled = JSON.parse(fs.readFileSync(path.join(loader, 'package.json'), 'utf8')).version;
if (bundled !== loaderVersion) fail(`${loader} is ${bundled}, package.json asks for ${loaderVersion}: run scripts/setup.sh`);
const shipped = {
  name: full.name,
  version: full.version,
  description: full.description,
  license: full.license,
  main: full.main,
  files: ['index.js', 'prebuilds/', 'LICENSE'],
  engines: full.engines,
  binary: full.binary,
  dependencies: { 'node-gyp-build': loaderVersion },
  bundleDependencies: ['node-gyp-build'],
};

fs.mkdirSync(dir, { recursive: true });
fs.writeFileSync(path.join(dir, 'package.json'), `${JSON.stringify(shipped, null, 2)}\n`);
fs.copyFileSync(path.join(source, 'index.js'), path.join(dir, 'index.js'));
fs.copyFileSync(path.join(top, 'LICENSE'), path.join(dir, 'LICENSE'));
fs.rmSync(path.join(dir, 'node_modules'), { recursive: true, force: true });
fs.cpSync(loader, path.join(dir, 'node_modules', 'node-gyp-build'), { recursive: true });
