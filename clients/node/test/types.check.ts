// Compiled (not run) by `npm run build`: the client's methods take and give the schema's
// types, so a wrong member or value is a compile error in the host's code.
import { Quillfern, QuillfernError } from '../src/index';
import type { A11yNode, ErrorCode, WindowRow } from '../src/index';

export async function typedSession(qf: Quillfern): Promise<void> {
  const hello = await qf.hello();
  const protocol: 1 = hello.protocol;
  const { tree, tree_token } = await qf.a11ySnapshot({ max_depth: 4 });
  const root: A11yNode = tree.root;
  await qf.a11yAct({ tree_token, node_ref: root.ref, action: { kind: 'set_value', value: 'x' } });
  await qf.a11yKey({ tree_token, key: 'a', modifiers: ['cmd', 'shift'] });
  const rows: WindowRow[] = (await qf.a11yListWindows()).windows;
  const menu = await qf.a11yMenu({ tree_token, path: ['Format', 'Bold'] });
  const checked: boolean | undefined = menu.checked_after;
  const nothing: never = await qf.captureWindow({ tree_token });
  void [protocol, rows, checked, nothing];

  // @ts-expect-error not a member of a11y_snapshot
  await qf.a11ySnapshot({ depth: 4 });
  // @ts-expect-error a click needs its button
  await qf.act({ binding_id: 'b', topology_generation: 0, x: 0, y: 0, action: { kind: 'click' } });
  // @ts-expect-error modifiers are cmd, shift, alt and ctrl
  await qf.a11yKey({ tree_token, key: 'a', modifiers: ['meta'] });
  // @ts-expect-error set_value needs its value
  await qf.a11yAct({ tree_token, node_ref: 1, action: { kind: 'set_value' } });
  // @ts-expect-error the pid is a number
  await qf.a11yActivate({ pid: '600' });

  try {
    await qf.open();
  } catch (error) {
    if (error instanceof QuillfernError) {
      const code: ErrorCode = error.code;
      // @ts-expect-error only the codes quillfern sends
      const reserved: typeof code = 'x11_unavailable';
      void [code, reserved, error.menu?.siblings, error.candidates?.[0]?.window_id];
    }
  }
}
