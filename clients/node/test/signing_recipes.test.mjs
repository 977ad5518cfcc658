// docs/shipping-macos.md's two signing recipes, run as they stand on the page: its
// @electron/osx-sign script, and its electron-builder "mac" block with the "sign" hook it
// names (the signing options made by electron-builder's own code, app-builder-lib), both with
// the real packages from npm (test/signing/package-lock.json) over a fake host application,
// with a `codesign` on PATH that records what it is asked. The toolkit's files must get
// exactly the entitlements of the guide's table (none), quillfern and tollbeck.node
// identifiers beside the host's, and the host and Electron's own helpers the host's
// entitlements, every file with the hardened runtime and a secure timestamp, the host last.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { top } from './support/paths.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const plist = createRequire(import.meta.url)('plist');
const signingModules = path.join(here, 'signing', 'node_modules');
const guide = fs.readFileSync(path.join(top, 'docs', 'shipping-macos.md'), 'utf8');

// The guide's JavaScript files, by the name in their first line ("// build/sign.js: ...").
function guideFiles() {
  const files = new Map();
  for (const [, body] of guide.matchAll(/```js\n([^]*?)```/g)) {
    const name = /^\/\/ ([\w./-]+\.js)[:\s]/.exec(body)?.[1];
    if (name) files.set(name, body);
  }
  return files;
}

const HOST_ENTITLEMENTS = {
  'com.apple.security.cs.allow-jit': true,
  'com.apple.security.cs.allow-unsigned-executable-memory': true,
};

// The bytes of a Mach-O file, as far as a signing tool looks.
const machO = Buffer.concat([Buffer.from([0xcf, 0xfa, 0xed, 0xfe]), Buffer.alloc(512)]);

function writeFile(file, contents) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, contents);
}

function fakeHost(app) {
  const contents = path.join(app, 'Contents');
  const bundle = (dir, id, executable) => {
    writeFile(path.join(dir, 'Contents', 'Info.plist'), plist.build({ CFBundleIdentifier: id, CFBundleExecutable: executable, CFBundlePackageType: 'APPL' }));
    writeFile(path.join(dir, 'Contents', 'MacOS', executable), machO);
  };
  bundle(app, 'com.example.host', 'Host');
  bundle(path.join(contents, 'Frameworks', 'Host Helper (Renderer).app'), 'com.example.host.helper.Renderer', 'Host Helper (Renderer)');
  bundle(path.join(contents, 'Helpers', 'perchlet.app'), 'com.example.host.perchlet', 'perchlet');
  writeFile(path.join(contents, 'Helpers', 'quillfern'), machO);
  const tollbeck = path.join(contents, 'Resources', 'app.asar.unpacked', 'node_modules', 'tollbeck');
  writeFile(path.join(tollbeck, 'prebuilds', 'darwin-x64+arm64', 'tollbeck.node'), machO);
  writeFile(path.join(tollbeck, 'index.js'), "module.exports = require('node-gyp-build')(__dirname);\n");
}

// `codesign` records each call with the entitlements it was given; `security` knows the one
// identity the recipes name.
function fakeTools(bin) {
  writeFile(path.join(bin, 'codesign'), `#!/usr/bin/env node
const fs = require('fs');
const args = process.argv.slice(2);
const at = args.indexOf('--entitlements');
const entitlements = args.includes('--sign') && at >= 0 ? fs.readFileSync(args[at + 1], 'utf8') : null;
fs.appendFileSync(process.env.CODESIGN_RECORD, JSON.stringify({ args, entitlements }) + '\\n');
`);
  writeFile(path.join(bin, 'security'), `#!/bin/sh
echo '  1) 0123456789ABCDEF0123456789ABCDEF01234567 "Developer ID Application: Example (TEAMID1234)"'
echo '     1 valid identities found'
`);
  fs.chmodSync(path.join(bin, 'codesign'), 0o755);
  fs.chmodSync(path.join(bin, 'security'), 0o755);
}

// What each signed file was signed with ({ file, args, entitlements }), in signing order; a
// file named relative to the folder the recipe ran in.
function signings(record, cwd) {
  const calls = fs.readFileSync(record, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
  return calls.filter(({ args }) => args.includes('--sign')).map(({ args, entitlements }) => ({
    file: path.resolve(cwd, args[args.length - 1]),
    args,
    entitlements: entitlements === null ? null : plist.parse(entitlements),
  }));
}

test('both signing recipes give the helpers no entitlements and the host\'s identifiers', { timeout: 120_000 }, () => {
  assert.ok(fs.existsSync(path.join(signingModules, '@electron', 'osx-sign')), `${signingModules} is missing: run scripts/setup.sh`);
  const files = guideFiles();
  for (const name of ['build/toolkit-signing.js', 'build/sign.js', 'sign-host.js']) assert.ok(files.has(name), `the guide shows ${name}`);
  const builderConfig = [...guide.matchAll(/```json\n([^]*?)```/g)].map(([, body]) => body).find((body) => body.includes('"build"'));
  assert.ok(builderConfig, "the guide shows electron-builder's configuration");

  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'signing-recipes-'));
  try {
    const bin = path.join(scratch, 'bin');
    fakeTools(bin);
    for (const recipe of ['osx-sign', 'electron-builder']) {
      const project = path.join(scratch, recipe);
      fs.mkdirSync(project);
      fs.writeFileSync(path.join(project, 'package.json'), JSON.stringify({ name: 'host', version: '1.0.0', private: true }));
      fs.symlinkSync(signingModules, path.join(project, 'node_modules'));
      for (const [name, body] of files) writeFile(path.join(project, name), body);
      writeFile(path.join(project, 'builder.json'), builderConfig);
      writeFile(path.join(project, 'build', 'entitlements.mac.plist'), plist.build(HOST_ENTITLEMENTS));
      const app = path.join(project, 'out', 'Host.app');
      fakeHost(app);

      const record = path.join(scratch, `${recipe}.jsonl`);
      execFileSync(process.execPath, [path.join(here, 'support', 'sign_fake_host.cjs'), recipe, 'builder.json'], {
        cwd: project,
        env: { ...process.env, PATH: `${bin}${path.delimiter}${process.env.PATH}`, CODESIGN_RECORD: record },
        stdio: ['ignore', 'pipe', 'pipe'],
      });

      const signed = signings(record, project);
      const byFile = new Map(signed.map((signing) => [path.relative(app, signing.file) || '.', signing]));
      const contents = 'Contents';
      const expected = [
        // file inside Host.app, its entitlements, its --identifier (null: none given)
        [`${contents}/Helpers/quillfern`, {}, 'com.example.host.quillfern'],
        [`${contents}/Helpers/perchlet.app/Contents/MacOS/perchlet`, {}, null],
        [`${contents}/Helpers/perchlet.app`, {}, null],
        [`${contents}/Resources/app.asar.unpacked/node_modules/tollbeck/prebuilds/darwin-x64+arm64/tollbeck.node`, {}, 'com.example.host.tollbeck'],
        [`${contents}/Frameworks/Host Helper (Renderer).app`, HOST_ENTITLEMENTS, null],
        ['.', HOST_ENTITLEMENTS, null],
      ];
      for (const [file, entitlements, identifier] of expected) {
        const signing = byFile.get(file);
        assert.ok(signing, `${recipe}: ${file} was signed (signed: ${[...byFile.keys()].join(', ')})`);
        assert.deepEqual(signing.entitlements, entitlements, `${recipe}: the entitlements of ${file}`);
        const at = signing.args.indexOf('--identifier');
        assert.equal(at < 0 ? null : signing.args[at + 1], identifier, `${recipe}: the identifier of ${file}`);
        assert.equal(signing.args[signing.args.indexOf('--options') + 1], 'runtime', `${recipe}: ${file} has the hardened runtime`);
        assert.ok(signing.args.includes('--timestamp'), `${recipe}: ${file} has a secure timestamp`);
      }
      assert.equal(signed[signed.length - 1].file, app, `${recipe}: the host is signed last`);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
