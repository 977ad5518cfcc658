// Runs one of docs/shipping-macos.md's signing recipes over the fake host project in the
// current folder, as its tool would: `node sign_fake_host.cjs osx-sign` runs sign-host.js;
// `node sign_fake_host.cjs electron-builder CONFIG.json` has electron-builder's own code
// (app-builder-lib) make its signing options from the "mac" block of CONFIG.json and hand
// them to the "sign" hook that block names. The packages are the project's (node_modules).
// osx-sign picks codesign's options by the kernel's release, so a Mac's (23: macOS 14) is
// claimed before it loads; `codesign` and `security` are whatever PATH finds.
const os = require('node:os');

os.release = () => '23.0.0';

const fs = require('node:fs');
const { createRequire } = require('node:module');
const path = require('node:path');

const project = process.cwd();
const projectRequire = createRequire(path.join(project, 'package.json'));

async function electronBuilder(configFile) {
  const { MacTargetHelper } = projectRequire('app-builder-lib/out/mac/MacTargetHelper');
  const { resolveFunction } = projectRequire('app-builder-lib/out/util/resolve');
  const mac = JSON.parse(fs.readFileSync(configFile, 'utf8')).build.mac;
  const buildResourcesDir = path.join(project, 'build');
  // The part of electron-builder's packager that its signing reads.
  const packager = {
    resourceList: Promise.resolve(fs.readdirSync(buildResourcesDir)),
    info: { buildResourcesDir },
    platformSpecificBuildOptions: mac,
    config: {},
    forceCodeSigning: false,
    getResource: async () => null,
  };
  const identity = { name: 'Developer ID Application: Example (TEAMID1234)', hash: '0123456789ABCDEF0123456789ABCDEF01234567' };
  const appPath = path.join(project, 'out', 'Host.app');
  const options = await new MacTargetHelper(packager).buildSignOptions(appPath, identity, 'distribution', false, mac, null, undefined);
  const sign = await resolveFunction('commonjs', mac.sign, 'sign', project);
  if (typeof sign !== 'function') throw new Error(`${mac.sign} does not give a signing function`);
  await sign(options, packager);
}

const [mode, configFile] = process.argv.slice(2);
if (mode === 'osx-sign') {
  require(path.join(project, 'sign-host.js'));
} else if (mode === 'electron-builder') {
  electronBuilder(configFile).catch((error) => {
    console.error(error);
    process.exitCode = 1;
  });
} else {
  console.error('usage: sign_fake_host.cjs osx-sign | electron-builder CONFIG.json');
  process.exitCode = 2;
}
