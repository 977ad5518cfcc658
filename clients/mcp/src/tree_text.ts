// A snapshot's tree as compact indented text for a model: one line per node with its ref,
// role, title or value, state and bounds (relative to the window), children indented below.
import type { A11yNode, A11yTree } from 'quillfern-host';

function quoted(text: string): string {
  return JSON.stringify(text);
}

function nodeLine(node: A11yNode): string {
  const parts = [`[${node.ref}]`, node.role.replace(/^AX/, '')];
  if (node.title !== undefined) parts.push(quoted(node.title));
  if (node.value !== undefined) parts.push(`value=${quoted(node.value)}${node.text_cut ? '…' : ''}`);
  if (node.title === undefined && node.value === undefined && node.description !== undefined) {
    parts.push(`description=${quoted(node.description)}`);
  }
  if (node.placeholder !== undefined && node.value === undefined) parts.push(`placeholder=${quoted(node.placeholder)}`);
  for (const flag of ['disabled', 'focused', 'selected', 'truncated'] as const) {
    if (node[flag]) parts.push(flag);
  }
  if (node.bounds) parts.push(`@${node.bounds.join(',')}`);
  if (node.actions) parts.push(`actions=${node.actions.join(',')}`);
  return parts.join(' ');
}

export function treeText(tree: A11yTree, treeId: string): string {
  const lines = [
    `tree_id: ${treeId}`,
    `window: ${quoted(tree.window_title ?? '')} of ${quoted(tree.app_name ?? '')} (pid ${tree.window.pid ?? '?'}) at ${tree.window_bounds.join(',')}`,
  ];
  if (tree.menus) lines.push(`menus: ${tree.menus.map(quoted).join(', ')}`);
  lines.push(`nodes: ${tree.node_count}${tree.truncated ? ' (truncated)' : ''}`);
  const walk = (node: A11yNode, depth: number) => {
    lines.push(`${'  '.repeat(depth)}${nodeLine(node)}`);
    for (const child of node.children ?? []) walk(child, depth + 1);
  };
  walk(tree.root, 0);
  return lines.join('\n');
}
