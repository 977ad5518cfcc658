// The MCP server: quillfern's host for an AI agent. It keeps one quillfern session and offers
// it as tools whose every action is bound to the screenshot or snapshot it was aimed at.
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import type { CallToolResult } from '@modelcontextprotocol/sdk/types.js';

import type { ServerConfig } from './config';
import { ElementTools } from './element_tools';
import { HostSession } from './host_session';
import { PointerTools } from './pointer_tools';
import { inputRefusal } from './refusals';
import { registerWindowTools } from './window_tools';

export const SERVER_NAME = 'quillfern-mcp';
export const SERVER_VERSION = '0.1.0';

export function createServer(config: ServerConfig): { server: McpServer; session: HostSession } {
  const server = new McpServer({ name: SERVER_NAME, version: SERVER_VERSION }, {
    instructions:
      'Desktop access through quillfern. To click: screenshot, then click with its ' +
      'screenshot_id (one screenshot per action). To work with controls: snapshot, then ' +
      'element_action, type_text, press_key or menu with its tree_id (one snapshot per ' +
      'action). A refusal means the desktop changed or the target is not allowed: follow its ' +
      'advice, usually taking a new screenshot or snapshot.',
  });
  // The SDK answers arguments that fail a tool's input schema, and unknown tools, with a tool
  // error of its own wording; every tool handler here catches its own failures, so this is
  // the only way in. They come back in the server's refusal form, for the model to correct.
  (server as unknown as { createToolError: (message: string) => CallToolResult }).createToolError = inputRefusal;
  const session = new HostSession(config);
  new PointerTools(session, config).register(server);
  new ElementTools(session).register(server);
  registerWindowTools(server, session);
  return { server, session };
}
