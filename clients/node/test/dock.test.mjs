// DockServer against the perchlet stand-in shell: it connects back and says hello, shows the
// badges the host sets (the stand-in prints the Dock's label), relays an activation, reports
// a termination by other means, and quits when asked. Strangers on the socket are hung up on.
import assert from 'node:assert/strict';
import { once } from 'node:events';
import net from 'node:net';
import readline from 'node:readline';
import { test } from 'node:test';

import { DockServer } from '../dist/index.js';
import { perchletBinary } from './support/paths.mjs';

// The stand-in's report lines, read one at a time.
function reports(workspace) {
  const lines = readline.createInterface({ input: workspace.process.stdout })[Symbol.asyncIterator]();
  return async () => (await lines.next()).value;
}

test('a perchlet connects, shows badges, relays an activation and reports its close', async () => {
  const dock = await DockServer.listen({ perchlet: perchletBinary, hostId: 'host-1' });
  try {
    const workspace = await dock.open('space-7');
    assert.equal(dock.workspace('space-7'), workspace);
    const next = reports(workspace);
    assert.equal(await next(), 'connected');

    for (const [count, label] of [[7, '7'], ['007', '007'], [100n, '99+'], [0, 'none']]) {
      workspace.setBadge(count);
      assert.equal(await next(), `badge ${label}`);
    }
    assert.throws(() => workspace.setBadge(-1), RangeError);
    assert.throws(() => workspace.setBadge('5a'), RangeError);

    const relayed = once(dock, 'activate');
    workspace.process.kill('SIGUSR1');  // the stand-in's "became active"
    assert.equal(await next(), 'activate');
    assert.deepEqual(await relayed, [workspace]);

    const closed = once(workspace, 'close');
    const exited = once(workspace, 'exit');
    workspace.process.kill('SIGTERM');  // terminated by other means: perchlet says close
    await closed;
    assert.deepEqual(await exited, [{ code: 0, signal: null }]);
    assert.equal(dock.workspace('space-7'), undefined);
  } finally {
    await dock.close();
  }
});

test('workspaces are told apart, quit on request, and strangers are hung up on', async () => {
  const dock = await DockServer.listen({ perchlet: perchletBinary, hostId: 'host-2' });
  try {
    const [first, second] = await Promise.all([dock.open('a'), dock.open('b')]);
    const [nextFirst, nextSecond] = [reports(first), reports(second)];
    assert.equal(await nextFirst(), 'connected');
    assert.equal(await nextSecond(), 'connected');
    second.setBadge(3);
    first.setBadge(12);
    assert.equal(await nextFirst(), 'badge 12');
    assert.equal(await nextSecond(), 'badge 3');
    await assert.rejects(dock.open('a'), /already has a perchlet/);
    assert.throws(() => dock.open('with space'), TypeError);

    // Another host's perchlet (or anything else) on the socket gets no hearing.
    const stranger = net.connect(dock.socketPath);
    stranger.write('hello host-9 c\n');
    await once(stranger, 'close');

    assert.deepEqual(await first.quit(), { code: 0, signal: null });
    assert.equal(await nextFirst(), 'exit quit');
  } finally {
    await dock.close();
  }
  await assert.rejects(dock.open('late'), /closed/);
});

test('a perchlet that cannot start, or ends before its hello, makes open() reject', async () => {
  for (const [perchlet, failure] of [
    ['/nonexistent/perchlet', { code: 'ENOENT' }],
    ['/bin/false', /exited with status 1 before saying hello/],
  ]) {
    const dock = await DockServer.listen({ perchlet, hostId: 'host-3' });
    try {
      await assert.rejects(dock.open('x'), failure);
    } finally {
      await dock.close();
    }
  }
});
