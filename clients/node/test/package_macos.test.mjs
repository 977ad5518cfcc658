// scripts/package-macos.sh cross-built against the macOS SDK that QF_MACOS_SDK names (CTest
// skips this without it): every artefact carries both slices with their minimum systems and
// needs no availability runtime, perchlet's Info.plist says what was asked for, tollbeck's
// folder installs into a fresh project and packs, signing names the standalone files beside
// perchlet (a recording codesign), and the script's own check refuses an artefact with a slice
// missing, a wrong minimum system, or an availability check that asks nothing, naming the file.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { top } from './support/paths.mjs';

const plist = createRequire(import.meta.url)('plist');
const script = path.join(top, 'scripts', 'package-macos.sh');

// The slices of a Mach-O file and the minimum system of each, read with the LLVM tools from
// each slice taken out on its own (llvm-otool reads the first slice whatever -arch says).
function slices(file) {
  const archs = execFileSync('llvm-lipo-16', ['-archs', file], { encoding: 'utf8' }).trim().split(/\s+/).sort();
  return Object.fromEntries(archs.map((arch) => {
    const thin = `${file}.${arch}`;
    execFileSync('llvm-lipo-16', [file, '-thin', arch, '-output', thin]);
    const commands = execFileSync('llvm-otool-16', ['-l', thin], { encoding: 'utf8' });
    fs.rmSync(thin);
    return [arch, /cmd (?:LC_BUILD_VERSION[^]*?\n\s*minos|LC_VERSION_MIN_MACOSX[^]*?\n\s*version) (\S+)/.exec(commands)?.[1]];
  }));
}

function run(args, env = process.env) {
  return spawnSync(script, args, { env, encoding: 'utf8' });
}

// The availability-check symbols of every slice, defined or wanted.
function availabilitySymbols(file) {
  const symbols = execFileSync('llvm-nm-16', ['--arch=all', file], { encoding: 'utf8' });
  return symbols.split('\n').filter((line) => /___is(Platform|OS)VersionAtLeast/.test(line));
}

// A universal program whose `if (__builtin_available(macOS 14, *))` links `runtime` (C source)
// as its availability check, each slice built for the minimum system quillfern's has.
function programWithAvailability(scratch, name, runtime) {
  const dir = path.join(scratch, name);
  const tools = path.join(dir, 'tools');
  fs.mkdirSync(tools, { recursive: true });
  fs.symlinkSync(execFileSync('sh', ['-c', 'command -v ld64.lld-16'], { encoding: 'utf8' }).trim(), path.join(tools, 'ld64.lld'));
  fs.writeFileSync(path.join(dir, 'main.c'), 'int main(void) { if (__builtin_available(macOS 14, *)) return 1; return 0; }\n');
  fs.writeFileSync(path.join(dir, 'runtime.c'), runtime);
  const slices = [['x86_64', '10.12'], ['arm64', '11.0']].map(([arch, min]) => {
    const out = path.join(dir, `program.${arch}`);
    execFileSync('clang-16', ['-target', `${arch}-apple-macos${min}`, '-isysroot', process.env.QF_MACOS_SDK, '-fuse-ld=lld',
      '-B', tools, path.join(dir, 'main.c'), path.join(dir, 'runtime.c'), '-o', out]);
    return out;
  });
  const universal = path.join(dir, 'program');
  execFileSync('llvm-lipo-16', ['-create', ...slices, '-output', universal]);
  return universal;
}

// What a link-check stub does: "available", whatever is asked.
const STUB_RUNTIME = `int __isPlatformVersionAtLeast(unsigned p, unsigned a, unsigned b, unsigned c) {
  (void)p; (void)a; (void)b; (void)c; return 1; }
int __isOSVersionAtLeast(int a, int b, int c) { (void)a; (void)b; (void)c; return 1; }
`;
// A check that asks the running system.
const ASKING_RUNTIME = `#include <stdlib.h>
#include <sys/sysctl.h>
int __isOSVersionAtLeast(int major, int minor, int sub) {
  char text[32]; size_t size = sizeof text; (void)minor; (void)sub;
  if (sysctlbyname("kern.osproductversion", text, &size, 0, 0) != 0) return 0;
  return atoi(text) >= major; }
int __isPlatformVersionAtLeast(unsigned p, unsigned major, unsigned minor, unsigned sub) {
  (void)p; return __isOSVersionAtLeast((int)major, (int)minor, (int)sub); }
`;

// npm in a fresh project with a fresh home, unable to download anything.
function npm(args, cwd, home) {
  return execFileSync('npm', [...args, '--no-audit', '--no-fund'], {
    cwd,
    env: { ...process.env, HOME: home, npm_config_cache: path.join(home, '.npm'), npm_config_offline: 'true' },
    encoding: 'utf8',
  });
}

test('the packaged artefacts are universal, checked and described', { timeout: 3600_000 }, () => {
  assert.ok(process.env.QF_MACOS_SDK, 'QF_MACOS_SDK names the SDK');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'package-macos-'));
  try {
    const out = path.join(scratch, 'out');
    const icon = path.join(scratch, 'Host.icns');
    fs.writeFileSync(icon, 'icns');
    const made = run(['--out', out, '--bundle-id', 'com.example.host.perchlet', '--version', '2.3.4', '--icon', icon, '--sign', '-']);
    assert.equal(made.status, 0, made.stderr);
    assert.match(made.stdout, /codesign does not exist here: the artefacts are unsigned/);

    const app = path.join(out, 'perchlet.app', 'Contents');
    const tollbeck = path.join(out, 'tollbeck', 'prebuilds', 'darwin-x64+arm64', 'tollbeck.node');
    assert.deepEqual(slices(path.join(out, 'bin', 'quillfern')), { arm64: '11.0', x86_64: '10.12' });
    assert.deepEqual(slices(path.join(app, 'MacOS', 'perchlet')), { arm64: '11.0', x86_64: '11.0' });
    assert.deepEqual(slices(tollbeck), { arm64: '11.0', x86_64: '11.0' });
    // No availability runtime: the code asks the running system itself.
    for (const file of [path.join(out, 'bin', 'quillfern'), path.join(app, 'MacOS', 'perchlet'), tollbeck]) {
      assert.deepEqual(availabilitySymbols(file), [], file);
    }

    const info = plist.parse(fs.readFileSync(path.join(app, 'Info.plist'), 'utf8'));
    assert.equal(info.CFBundleIdentifier, 'com.example.host.perchlet');
    assert.equal(info.CFBundleExecutable, 'perchlet');
    assert.equal(info.CFBundleName, 'perchlet');
    assert.equal(info.CFBundlePackageType, 'APPL');
    assert.equal(info.CFBundleShortVersionString, '2.3.4');
    assert.equal(info.CFBundleVersion, '2.3.4');
    assert.equal(info.LSMinimumSystemVersion, '11.0');
    assert.equal(info.CFBundleIconFile, 'Host.icns');
    assert.equal(fs.readFileSync(path.join(app, 'Resources', 'Host.icns'), 'utf8'), 'icns');
    assert.equal(JSON.parse(fs.readFileSync(path.join(out, 'tollbeck', 'package.json'), 'utf8')).name, 'tollbeck');

    // tollbeck's folder as the guide installs it, and packed.
    const home = path.join(scratch, 'home');
    const project = path.join(scratch, 'host');
    fs.mkdirSync(home);
    fs.mkdirSync(project);
    fs.writeFileSync(path.join(project, 'package.json'), JSON.stringify({ name: 'host', version: '1.0.0', private: true }));
    npm(['install', path.join(out, 'tollbeck')], project, home);
    assert.ok(fs.existsSync(path.join(project, 'node_modules', 'tollbeck', 'node_modules', 'node-gyp-build', 'index.js')));
    assert.equal(fs.existsSync(path.join(out, 'tollbeck', 'build')), false, 'nothing was built');
    const [packed] = JSON.parse(npm(['pack', '--json', '--pack-destination', scratch], path.join(out, 'tollbeck'), home));
    assert.ok(packed.files.some((file) => file.path === 'prebuilds/darwin-x64+arm64/tollbeck.node'));
    assert.ok(packed.files.some((file) => file.path === 'LICENSE'));

    // Signing, with a codesign that records its calls: the standalone files are named beside
    // perchlet's identifier, the bundle by its Info.plist.
    const bin = path.join(scratch, 'bin');
    const record = path.join(scratch, 'codesign.log');
    fs.mkdirSync(bin);
    fs.writeFileSync(path.join(bin, 'codesign'), `#!/bin/sh\nprintf '%s\\n' "$*" >>'${record}'\n`, { mode: 0o755 });
    const signed = run(['--out', out, '--bundle-id', 'com.example.host.perchlet', '--version', '2.3.4', '--icon', icon,
      '--sign', 'Developer ID Application: Example (TEAMID1234)'], { ...process.env, PATH: `${bin}:${process.env.PATH}` });
    assert.equal(signed.status, 0, signed.stderr);
    const calls = fs.readFileSync(record, 'utf8').trim().split('\n').filter((line) => !line.startsWith('--verify'));
    const sign = '--force --options runtime --sign Developer ID Application: Example (TEAMID1234) --timestamp';
    assert.deepEqual(calls, [
      `${sign} --identifier com.example.host.tollbeck ${tollbeck}`,
      `${sign} --identifier com.example.host.quillfern ${path.join(out, 'bin', 'quillfern')}`,
      `${sign} ${path.join(out, 'perchlet.app')}`,
    ]);

    // The check alone, over artefacts spoilt after the build.
    assert.equal(run(['--out', out, '--verify-only']).status, 0);
    const quillfern = path.join(out, 'bin', 'quillfern');
    const spoilt = [
      // quillfern with its x86_64 slice only
      [quillfern, () => {
        execFileSync('llvm-lipo-16', [path.join(scratch, 'quillfern'), '-thin', 'x86_64', '-output', path.join(scratch, 'thin')]);
        fs.copyFileSync(path.join(scratch, 'thin'), quillfern);
      },
        `${quillfern} lacks its arm64 slice`],
      // tollbeck replaced by quillfern, whose x86_64 slice runs from 10.12
      [tollbeck, () => fs.copyFileSync(path.join(scratch, 'quillfern'), tollbeck),
        `${tollbeck}: its x86_64 slice needs macOS 10.12, not 11.0`],
      // quillfern linked with a link-check stub that answers "available" to everything
      [quillfern, () => fs.copyFileSync(programWithAvailability(scratch, 'stub', STUB_RUNTIME), quillfern),
        `${quillfern}: its x86_64 slice answers availability checks without asking the system (___isPlatformVersionAtLeast calls nothing)`],
    ];
    fs.copyFileSync(quillfern, path.join(scratch, 'quillfern'));
    for (const [file, spoil, message] of spoilt) {
      const kept = fs.readFileSync(file);
      spoil();
      const checked = run(['--out', out, '--verify-only']);
      assert.notEqual(checked.status, 0, message);
      assert.match(checked.stderr, new RegExp(message.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
      fs.writeFileSync(file, kept);
    }
    // A check that asks the system is not refused.
    const kept = fs.readFileSync(quillfern);
    fs.copyFileSync(programWithAvailability(scratch, 'asking', ASKING_RUNTIME), quillfern);
    const asking = run(['--out', out, '--verify-only']);
    assert.equal(asking.status, 0, asking.stderr);
    fs.writeFileSync(quillfern, kept);
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
