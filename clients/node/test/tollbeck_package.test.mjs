// tollbeck as an npm package, as a host installs it: `npm install` builds it from source with
// cmake-js against the node-api-headers package (downloading nothing) when no prebuilt binary
// fits, loads a prebuilt one without building when there is one, and the host kit then loads
// it by name. The package as it ships with prebuilt binaries (notification/tools/
// package-prebuilt.mjs, what scripts/package-macos.sh makes) installs from its folder and from
// its tarball into a fresh project with npm's defaults and nothing but itself, and packs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { top } from './support/paths.mjs';

const notification = path.join(top, 'notification');
const kit = path.join(top, 'clients', 'node');

// A copy of the package as npm would unpack it, its dependencies linked from the checkout.
function unpack(dir) {
  fs.mkdirSync(dir, { recursive: true });
  for (const entry of ['package.json', 'index.js', 'CMakeLists.txt', 'src']) {
    fs.cpSync(path.join(notification, entry), path.join(dir, entry), { recursive: true });
  }
  fs.symlinkSync(path.join(notification, 'node_modules'), path.join(dir, 'node_modules'));
}

// Runs the package's install script with a fresh home, where a download would have landed.
function npmInstall(dir, home) {
  execFileSync('npm', ['run', '--silent', 'install'], {
    cwd: dir,
    env: { ...process.env, HOME: home, npm_config_offline: 'true', npm_config_cache: path.join(home, 'npm') },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
}

test('npm install builds from source, prefers a prebuilt binary, and the kit loads it by name', () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tollbeck-package-'));
  try {
    const home = path.join(scratch, 'home');
    fs.mkdirSync(home);

    const fromSource = path.join(scratch, 'source');
    unpack(fromSource);
    npmInstall(fromSource, home);
    const built = path.join(fromSource, 'build', 'Release', 'tollbeck.node');
    assert.ok(fs.existsSync(built), 'cmake-js built the module');
    assert.deepEqual(fs.readdirSync(home).filter((name) => name !== 'npm'), [], 'nothing was downloaded');

    const prebuilt = path.join(scratch, 'prebuilt');
    unpack(prebuilt);
    const layout = path.join(prebuilt, 'prebuilds', `${process.platform}-${process.arch}`);
    fs.mkdirSync(layout, { recursive: true });
    fs.copyFileSync(built, path.join(layout, 'tollbeck.node'));
    npmInstall(prebuilt, home);
    assert.equal(fs.existsSync(path.join(prebuilt, 'build')), false, 'the prebuilt binary was used');

    // A host application with both packages installed.
    const app = path.join(scratch, 'app');
    fs.mkdirSync(path.join(app, 'node_modules', 'quillfern-host'), { recursive: true });
    for (const entry of ['package.json', 'dist']) {
      fs.cpSync(path.join(kit, entry), path.join(app, 'node_modules', 'quillfern-host', entry), { recursive: true });
    }
    fs.symlinkSync(prebuilt, path.join(app, 'node_modules', 'tollbeck'));
    const script = `const { loadTollbeck } = require('quillfern-host');
      loadTollbeck().getAuthorizationStatusAsync({ timeoutMs: 200 }).then((r) => console.log(JSON.stringify(r)));`;
    const answer = execFileSync(process.execPath, ['-e', script], {
      cwd: app,
      env: { ...process.env, TOLLBECK_STANDIN_BUNDLE_ID: 'com.example.host', TOLLBECK_STANDIN_STATUS: '1' },
      encoding: 'utf8',
    });
    assert.deepEqual(JSON.parse(answer), { status: 'denied', bundleId: 'com.example.host', alertSetting: 0, soundSetting: 0, badgeSetting: 0 });
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

// What a fresh project's npm does, with a fresh home and no way to download anything.
function npm(args, cwd, home) {
  return execFileSync('npm', [...args, '--no-audit', '--no-fund'], {
    cwd,
    env: { ...process.env, HOME: home, npm_config_cache: path.join(home, '.npm'), npm_config_offline: 'true' },
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
}

function freshProject(dir) {
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name: 'host', version: '1.0.0', private: true }));
}

const loads = `const t = require('tollbeck');
  console.log(require.resolve('tollbeck') + ' ' + typeof t.getAuthorizationStatus);`;

test('the shipped package installs from its folder and its tarball, builds nothing, and packs', () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tollbeck-shipped-'));
  try {
    const home = path.join(scratch, 'home');
    fs.mkdirSync(home);
    // This machine's module in the place the macOS one takes in dist-mac/tollbeck.
    const shipped = path.join(scratch, 'dist', 'tollbeck');
    execFileSync(process.execPath, [path.join(notification, 'tools', 'package-prebuilt.mjs'), shipped]);
    const layout = path.join(shipped, 'prebuilds', `${process.platform}-${process.arch}`);
    fs.mkdirSync(layout, { recursive: true });
    fs.copyFileSync(process.env.TOLLBECK_MODULE, path.join(layout, 'tollbeck.node'));
    const manifest = JSON.parse(fs.readFileSync(path.join(shipped, 'package.json'), 'utf8'));
    assert.equal(manifest.scripts, undefined, 'nothing runs at install');

    const fromFolder = path.join(scratch, 'from-folder');
    freshProject(fromFolder);
    npm(['install', shipped], fromFolder, home);
    const answer = execFileSync(process.execPath, ['-e', loads], { cwd: fromFolder, encoding: 'utf8' });
    assert.equal(answer, `${path.join(shipped, 'index.js')} function\n`);

    const packed = npm(['pack', '--json'], shipped, home);
    const [tarball] = JSON.parse(packed);
    const files = tarball.files.map((file) => file.path).sort();
    for (const wanted of ['LICENSE', 'index.js', 'package.json', `prebuilds/${process.platform}-${process.arch}/tollbeck.node`,
      'node_modules/node-gyp-build/package.json']) {
      assert.ok(files.includes(wanted), `the tarball holds ${wanted}: ${files.join(', ')}`);
    }

    const fromTarball = path.join(scratch, 'from-tarball');
    freshProject(fromTarball);
    npm(['install', path.join(shipped, tarball.filename)], fromTarball, home);
    const installed = path.join(fromTarball, 'node_modules', 'tollbeck');
    const loaded = execFileSync(process.execPath, ['-e', loads], { cwd: fromTarball, encoding: 'utf8' });
    assert.equal(loaded, `${path.join(installed, 'index.js')} function\n`);
    assert.equal(fs.existsSync(path.join(installed, 'build')), false, 'nothing was built');
    assert.deepEqual(fs.readdirSync(home).filter((name) => name !== '.npm'), [], 'nothing landed in the home');
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
