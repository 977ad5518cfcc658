#!/usr/bin/env node
// quillfern-mcp: the MCP server over standard input and output. quillfern is started at once
// and kept. The server ends, stopping quillfern first (so no key or button is left down), on
// every way out: its client closing the connection or its input, SIGTERM, SIGINT or SIGHUP,
// and a client that stopped reading (its output closed, or more unread output than
// MAX_UNREAD_OUTPUT_BYTES).
import { StdioServerTransport } from '@modelcontextprotocol/sdk/server/stdio.js';
import type { JSONRPCMessage } from '@modelcontextprotocol/sdk/types.js';

import { configFromEnvironment } from './config';
import { createServer } from './server';

/** Output the client has not read yet beyond which it counts as gone: several screenshots. */
export const MAX_UNREAD_OUTPUT_BYTES = 64 * 1024 * 1024;

// The stdio transport with its output bounded: a client that stops reading ends the server
// instead of growing its buffer without end.
class BoundedStdioTransport extends StdioServerTransport {
  constructor(private readonly overflow: () => void) {
    super();
  }

  override send(message: JSONRPCMessage): Promise<void> {
    if (process.stdout.writableLength > MAX_UNREAD_OUTPUT_BYTES || process.stdout.destroyed) {
      this.overflow();
      return Promise.resolve();
    }
    return super.send(message);
  }
}

async function main(): Promise<void> {
  const { server, session } = createServer(configFromEnvironment());
  let ending = false;
  const end = async () => {
    if (ending) return;
    ending = true;
    await session.close().catch(() => undefined);
    process.exit(0);
  };
  // A closed output (EPIPE) means the client is gone; nothing can be said to it any more.
  process.stdout.on('error', () => void end());
  server.server.onclose = () => void end();
  process.stdin.on('end', () => void end());
  process.stdin.on('close', () => void end());
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'] as const) process.on(signal, () => void end());
  await server.connect(new BoundedStdioTransport(() => void end()));
  // A failure to start shows on the first tool call, as that call's error.
  session.use(undefined, async () => undefined).catch(() => undefined);
}

main().catch((error: unknown) => {
  process.stderr.write(`quillfern-mcp: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
