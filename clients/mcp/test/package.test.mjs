// quillfern-host and quillfern-mcp as a user gets them: each packed from a fresh copy of its
// sources (`npm pack` builds it and adds the licence), both installed from their tarballs into
// a fresh project with a fresh home and no way to download (the registry's packages are those
// of the server's lockfile, from this machine's npm cache, which `npm ci` filled), and the
// installed `quillfern-mcp` run by its bin name. It finds
// quillfern the way the kit does: told nothing, it names the places it looked; with the
// binary in the installed kit's bin/, it lists its tools and takes a stand-in screenshot.
// Every source map shipped resolves, with the sources inside it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

import { demoDesktop, scratchDesktop } from '../../node/test/support/desktops.mjs';
import { quillfernBinary, top } from '../../node/test/support/paths.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const cache = execFileSync('npm', ['config', 'get', 'cache'], { encoding: 'utf8' }).trim();

function npm(args, cwd, home) {
  return execFileSync('npm', [...args, '--no-audit', '--no-fund'], {
    cwd,
    env: { ...process.env, HOME: home, npm_config_cache: cache, npm_config_offline: 'true' },
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
}

// A checkout of the package's sources (and what its build reads) without anything built;
// its installed packages are the checkout's own.
function freshSources(scratch, dir, entries) {
  const copy = path.join(scratch, dir);
  fs.mkdirSync(copy, { recursive: true });
  for (const entry of entries) fs.cpSync(path.join(top, dir, entry), path.join(copy, entry), { recursive: true });
  fs.symlinkSync(path.join(top, dir, 'node_modules'), path.join(copy, 'node_modules'));
  return copy;
}

// Packs `dir`: the tarball, its name, manifest, integrity and the files it holds.
function pack(dir, home) {
  const [made] = JSON.parse(npm(['pack', '--json', '--pack-destination', path.dirname(dir)], dir, home));
  return {
    name: made.name,
    manifest: JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8')),
    tarball: path.join(path.dirname(dir), made.filename),
    integrity: made.integrity,
    files: made.files.map((file) => file.path),
  };
}

// Every sourceMappingURL names a shipped map whose sources it carries.
function checkSourceMaps(packageDir, files) {
  const scripts = files.filter((file) => file.endsWith('.js'));
  assert.ok(scripts.length > 0);
  for (const script of scripts) {
    const text = fs.readFileSync(path.join(packageDir, script), 'utf8');
    const url = /\/\/# sourceMappingURL=(\S+)\s*$/.exec(text)?.[1];
    if (url === undefined) continue;
    const map = path.join(path.dirname(path.join(packageDir, script)), url);
    assert.ok(files.includes(path.relative(packageDir, map)), `${script} refers to ${url}, which is shipped`);
    const { sources, sourcesContent } = JSON.parse(fs.readFileSync(map, 'utf8'));
    assert.equal(sourcesContent?.length, sources.length, `${url} carries its sources`);
  }
}

// The fresh project's lockfile: the two tarballs, and the registry packages the server runs
// with at the versions of its own lockfile, so that npm needs nothing it has not cached.
function lockfileFor(app, packed) {
  const serverLock = JSON.parse(fs.readFileSync(path.join(top, 'clients', 'mcp', 'package-lock.json'), 'utf8'));
  const packages = {};
  const dependencies = {};
  for (const { name, manifest, tarball, integrity } of packed) {
    const resolved = `file:${path.relative(app, tarball)}`;
    dependencies[name] = resolved;
    packages[`node_modules/${name}`] = {
      version: manifest.version, resolved, integrity, license: manifest.license,
      ...(manifest.dependencies && { dependencies: manifest.dependencies }),
      ...(manifest.bin && { bin: manifest.bin }),
      ...(manifest.engines && { engines: manifest.engines }),
    };
  }
  for (const [where, entry] of Object.entries(serverLock.packages)) {
    if (!where.startsWith('node_modules/') || entry.dev || entry.link || where === 'node_modules/quillfern-host') continue;
    packages[where] = entry;
  }
  packages[''] = { name: 'agent-host', version: '1.0.0', dependencies };
  return { name: 'agent-host', version: '1.0.0', lockfileVersion: 3, requires: true, packages };
}

function textOf(result) {
  return result.content.filter((part) => part.type === 'text').map((part) => part.text).join('\n');
}

async function withServer(app, env, body) {
  const transport = new StdioClientTransport({
    command: path.join(app, 'node_modules', '.bin', 'quillfern-mcp'),
    env,
    cwd: app,
    stderr: 'pipe',
  });
  const client = new Client({ name: 'quillfern-mcp-package-test', version: '1.0.0' });
  await client.connect(transport);
  try {
    await body(client);
  } finally {
    await client.close();
  }
}

test('both packages pack, install offline into a fresh project, and the server runs by its bin name', { timeout: 300_000 }, async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillfern-packages-'));
  const desktop = scratchDesktop('quillfern-packages-desktop-');
  try {
    const home = path.join(scratch, 'home');
    fs.mkdirSync(home);
    fs.cpSync(path.join(top, 'LICENSE'), path.join(scratch, 'LICENSE'));
    fs.cpSync(path.join(top, 'docs', 'schema'), path.join(scratch, 'docs', 'schema'), { recursive: true });
    const kit = freshSources(scratch, 'clients/node', ['package.json', 'README.md', 'tsconfig.json', 'src', 'tools',
      'test/tsconfig.json', 'test/types.check.ts']);
    const server = freshSources(scratch, 'clients/mcp', ['package.json', 'tsconfig.json', 'src']);
    fs.rmSync(path.join(kit, 'src', 'generated'), { recursive: true, force: true });

    const packedKit = pack(kit, home);
    const packedServer = pack(server, home);
    for (const [dir, packed] of [[kit, packedKit], [server, packedServer]]) {
      assert.ok(packed.files.includes('LICENSE'), `${dir} ships the licence`);
      assert.ok(packed.files.includes('package.json') && packed.files.some((file) => file.startsWith('dist/')), `${dir} ships its build`);
      checkSourceMaps(dir, packed.files);
    }
    assert.ok(packedKit.files.includes('README.md'), 'the kit has a front page');

    const app = path.join(scratch, 'app');
    fs.mkdirSync(app);
    const lockfile = lockfileFor(app, [packedKit, packedServer]);
    fs.writeFileSync(path.join(app, 'package.json'), JSON.stringify({ ...lockfile.packages[''], private: true }));
    fs.writeFileSync(path.join(app, 'package-lock.json'), JSON.stringify(lockfile));
    npm(['ci'], app, home);
    const installedKit = path.join(app, 'node_modules', 'quillfern-host');
    assert.equal(fs.lstatSync(installedKit).isSymbolicLink(), false, 'the kit is installed, not linked');

    desktop.write(demoDesktop());
    const env = { PATH: process.env.PATH, HOME: home, ...desktop.env, QUILLFERN_HOST_PID: '500' };
    // A stand-in desktop is named, so the kit looks for quillfern-standin.
    const packaged = path.join(installedKit, 'bin', 'quillfern-standin');
    await withServer(app, env, async (client) => {
      const result = await client.callTool({ name: 'screenshot', arguments: {} });
      assert.equal(result.isError, true);
      assert.match(textOf(result), /QUILLFERN_BINARY is not set, and /);
      assert.ok(textOf(result).includes(packaged), textOf(result));
    });

    fs.mkdirSync(path.dirname(packaged), { recursive: true });
    fs.copyFileSync(quillfernBinary, packaged);
    await withServer(app, env, async (client) => {
      const { tools } = await client.listTools();
      assert.ok(tools.some((tool) => tool.name === 'screenshot') && tools.some((tool) => tool.name === 'click'));
      const shot = await client.callTool({ name: 'screenshot', arguments: {} });
      assert.ok(!shot.isError, textOf(shot));
      const image = shot.content.find((part) => part.type === 'image');
      assert.equal(image?.mimeType, 'image/png');
      assert.equal(Buffer.from(image.data, 'base64').subarray(1, 4).toString(), 'PNG');
    });
    assert.deepEqual(fs.readdirSync(home), [], 'nothing landed in the home');
  } finally {
    desktop.remove();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});
