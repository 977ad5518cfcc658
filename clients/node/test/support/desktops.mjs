// Desktop files for the stand-in: the embedded demo desktop (taken from its source, so the
// tests follow it), and a scratch folder whose desktop file is replaced atomically, as
// docs/standin-desktop.md asks of a driver. Every desktop written is checked against the
// desktop schema first.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { top } from './paths.mjs';
import { checkValid, validateDesktop } from './schemas.mjs';

export function demoDesktop() {
  const source = fs.readFileSync(path.join(top, 'helper', 'standin', 'demo_desktop.cpp'), 'utf8');
  const match = /R"json\(([\s\S]*?)\)json"/.exec(source);
  if (!match) throw new Error('the demo desktop was not found in demo_desktop.cpp');
  return JSON.parse(match[1]);
}

export function scratchDesktop(prefix = 'quillfern-kit-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const file = path.join(dir, 'desktop.json');
  const events = path.join(dir, 'events.jsonl');
  return {
    dir,
    file,
    events,
    env: { QUILLFERN_STANDIN_DESKTOP: file, QUILLFERN_STANDIN_EVENTS: events },
    write(desktop) {
      checkValid(validateDesktop, desktop, 'desktop');
      const next = path.join(dir, 'next.json');
      fs.writeFileSync(next, JSON.stringify(desktop));
      fs.renameSync(next, file);
    },
    eventLines() {
      if (!fs.existsSync(events)) return [];
      return fs.readFileSync(events, 'utf8').split('\n').filter(Boolean);
    },
    remove() {
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
