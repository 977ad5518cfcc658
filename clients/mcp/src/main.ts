#!/usr/bin/env node
// quillfern-mcp: the MCP server over standard input and output. quillfern is started at once
// and kept; the server ends when its client closes the connection, closing quillfern first.
import { StdioServerTransport } from '@modelcontextprotocol/sdk/server/stdio.js';

import { configFromEnvironment } from './config';
import { createServer } from './server';

async function main(): Promise<void> {
  const { server, session } = createServer(configFromEnvironment());
  let ending = false;
  const end = async () => {
    if (ending) return;
    ending = true;
    await session.close();
    process.exit(0);
  };
  server.server.onclose = () => void end();
  process.stdin.on('end', () => void end());
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'] as const) process.on(signal, () => void end());
  await server.connect(new StdioServerTransport());
  // A failure to start shows on the first tool call, as that call's error.
  session.get().catch(() => undefined);
}

main().catch((error: unknown) => {
  process.stderr.write(`quillfern-mcp: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
