// The ids the model is given: `<kind>-<scope>-<inner>`, where the scope names the server's run
// and the quillfern process the id came from (HostSession's Lease). quillfern numbers its
// tokens the same way in every process, so an id is honoured only in the scope it was made in;
// one from before a restart is refused here and never reaches quillfern, where it could name
// something else or use up the current tree.
import { refusal, Refusal } from './refusals';

export type IdKind = 'shot' | 'tree' | 'win';

const AGAIN: Record<IdKind, [string, string]> = {
  shot: ['screenshot_id', 'Take a new screenshot and aim at what it shows.'],
  tree: ['tree_id', 'Take a new snapshot and use its tree_id and refs.'],
  win: ['window_id', 'Call list_windows again and use a fresh window_id.'],
};

export function makeId(kind: IdKind, scope: string, inner: string): string {
  return `${kind}-${scope}-${inner}`;
}

/** The inner part of `id` when it was made in `scope`; a refusal otherwise. */
export function innerOf(kind: IdKind, scope: string, id: string): string {
  const prefix = `${kind}-${scope}-`;
  if (id.startsWith(prefix) && id.length > prefix.length) return id.slice(prefix.length);
  const [name, next] = AGAIN[kind];
  if (new RegExp(`^${kind}-[0-9a-f]+g[0-9]+-.`).test(id)) {
    throw new Refusal(refusal('id_stale',
      `this ${name} comes from before the desktop helper was restarted (or from an earlier run of the server), and no longer names anything`, next));
  }
  throw new Refusal(refusal('invalid_request', `this is not a ${name} this server gave out`, next));
}
