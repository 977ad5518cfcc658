// scripts/package-macos.sh cross-built against the macOS SDK that QF_MACOS_SDK names (CTest
// skips this without it): every artefact carries both slices with their minimum systems,
// perchlet's Info.plist says what was asked for, and the script's own check refuses an
// artefact with a slice missing or a wrong minimum system, naming the file.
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

function run(args) {
  return spawnSync(script, args, { env: process.env, encoding: 'utf8' });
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
    ];
    fs.copyFileSync(quillfern, path.join(scratch, 'quillfern'));
    for (const [file, spoil, message] of spoilt) {
      const kept = fs.readFileSync(file);
      spoil();
      const checked = run(['--out', out, '--verify-only']);
      assert.notEqual(checked.status, 0, message);
      assert.match(checked.stderr, new RegExp(message.replace(/[.+]/g, '\\$&')));
      fs.writeFileSync(file, kept);
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
