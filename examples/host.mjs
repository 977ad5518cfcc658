// A host application's session with quillfern, against the stand-in's demo desktop (start it
// as `node host.mjs [path/to/quillfern-standin]` after `npm install` here). The first nine lines are
// all a host needs for its first committed click; the rest shows the accessibility and
// window requests.
import { Quillfern } from 'quillfern-host';
const binary = process.argv[2] ?? new URL('../build/quillfern-standin', import.meta.url).pathname;
const qf = await Quillfern.start({ binary, hostPid: 500 }); // the demo desktop's host is pid 500
await qf.hello();
await qf.open();
const { capture_token, snapshot } = await qf.captureBegin();
// Here the host captures its screenshot: 2880x1800 pixels of the 1440x900-point display.
await qf.frameBind({ capture_token, binding_id: 'shot-1', image: { width: 2880, height: 1800 }, display: snapshot.topology.monitors[0], topology_generation: 0 });
const click = await qf.act({ binding_id: 'shot-1', topology_generation: 0, x: 0.5, y: 0.5, action: { kind: 'click', button: 'left' } });
console.log('clicked the middle of the screenshot:', click);

// The foreground window's accessibility tree; each node has a ref to name it by.
const find = (node, match) => match(node) ? node : (node.children ?? []).map((c) => find(c, match)).find(Boolean);
let tree = await qf.a11ySnapshot();
console.log(`snapshot of "${tree.tree.window_title}" (${tree.tree.app_name}): ${tree.tree.node_count} nodes`);
const table = find(tree.tree.root, (node) => node.role === 'AXTable');
const { text } = await qf.a11yRead({ tree_token: tree.tree_token, node_ref: table.ref });
console.log('the table reads:', JSON.stringify(text));

// Typing into the title field: focus it, select its text, type over it. An action, a key or a
// text each use the tree up, so each starts with a fresh snapshot.
const field = find(tree.tree.root, (node) => node.role === 'AXTextField' && node.title === 'Title');
await qf.a11yAct({ tree_token: tree.tree_token, node_ref: field.ref, action: { kind: 'focus' } });
tree = await qf.a11ySnapshot();
await qf.a11yKey({ tree_token: tree.tree_token, key: 'a', modifiers: ['cmd'] });
tree = await qf.a11ySnapshot();
console.log('typed:', await qf.a11yType({ tree_token: tree.tree_token, text: 'Groceries for Sunday' }));

// A menu command by its path; the item's check mark before and after.
tree = await qf.a11ySnapshot();
console.log('Format > Bold:', await qf.a11yMenu({ tree_token: tree.tree_token, path: ['Format', 'Bold'] }));

// The application windows, minimized ones too, and raising one of them by its id.
const { windows } = await qf.a11yListWindows({ include_minimized: true });
for (const row of windows) console.log(`  window ${row.window_id}: ${row.app_name} - ${row.title}${row.minimized ? ' (minimized)' : ''}`);
const inbox = windows.find((row) => row.title === 'Inbox');
console.log('raised:', await qf.a11yActivate({ window_id: inbox.window_id }));

console.log('quillfern ended:', await qf.close());
