// What a host needs before its first request: finding the quillfern binary without being told
// where it is, asking whether the user has granted Accessibility, and sending the user to the
// settings pane that grants a permission.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { BINARY_VARIABLE, openPrivacySettings, privacySettingsUrl, Quillfern } from '../dist/index.js';
import { locateQuillfern } from '../dist/locate.js';
import { demoDesktop, scratchDesktop } from './support/desktops.mjs';
import { quillfernBinary } from './support/paths.mjs';

test('the binary comes from the option, then the environment, then beside the package', () => {
  const packageDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillfern-package-'));
  const mac = { platform: 'darwin', arch: 'arm64' };
  const packaged = path.join(packageDir, 'bin', 'quillfern');
  try {
    const cases = [
      ['/opt/explicit', { [BINARY_VARIABLE]: '/opt/from-env' }, '/opt/explicit'],
      [undefined, { [BINARY_VARIABLE]: '/opt/from-env' }, '/opt/from-env'],
      [undefined, { [BINARY_VARIABLE]: '' }, { message: `quillfern was not found: no binary option was given, ${BINARY_VARIABLE} is not set, and ${packaged} does not exist` }],
    ];
    for (const [binary, env, expected] of cases) {
      if (typeof expected === 'object') assert.throws(() => locateQuillfern(binary, env, packageDir, env, mac), expected);
      else assert.equal(locateQuillfern(binary, env, packageDir, env, mac), expected);
    }
    fs.mkdirSync(path.dirname(packaged));
    fs.writeFileSync(packaged, '');
    assert.equal(locateQuillfern(undefined, {}, packageDir, {}, mac), packaged);
    // Inside an Electron archive the unpacked copy is the one that can run.
    const archived = path.join(packageDir, 'app.asar', 'node_modules', 'quillfern-host');
    fs.mkdirSync(path.join(packageDir, 'app.asar.unpacked', 'node_modules', 'quillfern-host', 'bin'), { recursive: true });
    fs.writeFileSync(path.join(packageDir, 'app.asar.unpacked', 'node_modules', 'quillfern-host', 'bin', 'quillfern'), '');
    assert.equal(locateQuillfern(undefined, {}, archived, {}, mac),
      path.join(packageDir, 'app.asar.unpacked', 'node_modules', 'quillfern-host', 'bin', 'quillfern'));
  } finally {
    fs.rmSync(packageDir, { recursive: true, force: true });
  }
});

test('a package carrying several systems runs the binary of this one, and the stand-in for a stand-in desktop', () => {
  const packageDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillfern-package-'));
  const bin = (name) => path.join(packageDir, 'bin', name);
  const linux = { platform: 'linux', arch: 'x64' };
  const standin = { QUILLFERN_STANDIN_DESKTOP: '/tmp/desktop.json' };
  try {
    // Nothing packaged yet: the message names both places, this system's first.
    assert.throws(() => locateQuillfern(undefined, {}, packageDir, {}, linux),
      { message: new RegExp(`none of ${bin('linux-x64/quillfern')}, ${bin('quillfern')} exists`) });
    for (const name of ['quillfern', 'linux-x64/quillfern', 'quillfern-standin', 'linux-x64/quillfern-standin']) {
      fs.mkdirSync(path.dirname(bin(name)), { recursive: true });
      fs.writeFileSync(bin(name), '');
    }
    const cases = [
      ['Linux x64 takes its own over the Mac one', {}, linux, 'linux-x64/quillfern'],
      ['a Mac takes the universal one', {}, { platform: 'darwin', arch: 'x64' }, 'quillfern'],
      ['another Linux falls back to bin/quillfern', {}, { platform: 'linux', arch: 'arm64' }, 'quillfern'],
      ['a stand-in desktop asks for quillfern-standin', standin, linux, 'linux-x64/quillfern-standin'],
      ['a stand-in desktop on a Mac', standin, { platform: 'darwin', arch: 'arm64' }, 'quillfern-standin'],
    ];
    for (const [what, sessionEnv, target, expected] of cases) {
      assert.equal(locateQuillfern(undefined, {}, packageDir, sessionEnv, target), bin(expected), what);
    }
    // The stand-in's desktop in this process's environment but not in quillfern's: the real one.
    assert.equal(locateQuillfern(undefined, standin, packageDir, {}, linux), bin('linux-x64/quillfern'));
  } finally {
    fs.rmSync(packageDir, { recursive: true, force: true });
  }
});

test('start() without a binary option runs the one the environment names', async () => {
  const saved = process.env[BINARY_VARIABLE];
  process.env[BINARY_VARIABLE] = quillfernBinary;
  try {
    const qf = await Quillfern.start({ hostPid: 500 });
    assert.equal((await qf.hello()).protocol, 1);
    assert.equal((await qf.close()).code, 0);
  } finally {
    if (saved === undefined) delete process.env[BINARY_VARIABLE];
    else process.env[BINARY_VARIABLE] = saved;
  }
});

test('accessibilityStatus() says whether macOS trusts quillfern', async () => {
  for (const [trusted, expected] of [[true, 'granted'], [false, 'denied']]) {
    const scratch = scratchDesktop();
    scratch.write({ ...demoDesktop(), trusted });
    const qf = await Quillfern.start({ binary: quillfernBinary, hostPid: 500, env: { ...process.env, ...scratch.env } });
    try {
      assert.equal(await qf.accessibilityStatus(), expected, `trusted: ${trusted}`);
    } finally {
      await qf.close();
      scratch.remove();
    }
  }
});

test('openPrivacySettings() names the pane of each permission and is macOS-only', async () => {
  assert.deepEqual(['accessibility', 'screen-recording', 'notifications'].map(privacySettingsUrl), [
    'x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility',
    'x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture',
    'x-apple.systempreferences:com.apple.preference.notifications',
  ]);
  for (const pane of ['camera', 'toString', '']) assert.throws(() => privacySettingsUrl(pane), TypeError);
  assert.equal(process.platform === 'darwin', false, 'these tests run off macOS');
  await assert.rejects(openPrivacySettings('accessibility'), /the privacy settings are a macOS pane; there is none on linux/);
});
