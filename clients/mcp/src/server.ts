// The MCP server: quillfern's host for an AI agent. It keeps one quillfern session and offers
// it as tools whose every action is bound to the screenshot or snapshot it was aimed at.
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';

import type { ServerConfig } from './config';
import { ElementTools } from './element_tools';
import { HostSession } from './host_session';
import { PointerTools } from './pointer_tools';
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
  const session = new HostSession(config);
  new PointerTools(session, config).register(server);
  new ElementTools(session).register(server);
  registerWindowTools(server, session);
  return { server, session };
}
