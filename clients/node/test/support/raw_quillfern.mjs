// quillfern driven with raw lines, for the tests that must send what no client would write.
import { spawn } from 'node:child_process';
import readline from 'node:readline';

import { quillfernBinary } from './paths.mjs';

export async function withRawQuillfern(env, body) {
  const child = spawn(quillfernBinary, ['--host-pid', '500'], { env: { ...process.env, ...env }, stdio: 'pipe' });
  const lines = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exchange = async (line) => {
    child.stdin.write(`${line}\n`);
    const next = await lines.next();
    if (next.done) throw new Error(`quillfern ended instead of answering ${line}`);
    return next.value;
  };
  try {
    return await body(exchange);
  } finally {
    child.stdin.end();
    await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('close', resolve)));
    if (stderr !== '') throw new Error(`quillfern wrote on standard error: ${stderr}`);
  }
}
