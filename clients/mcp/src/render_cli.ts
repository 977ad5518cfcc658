#!/usr/bin/env node
// quillfern-standin-screen: draws the stand-in desktop as a PNG, for a person or a demo.
//   quillfern-standin-screen --desktop desktop.json [--events events.jsonl] [--marks]
//                            [--display N] [--width PX] --out picture.png
// Displays are numbered as the MCP server numbers them: by x, then y (left to right).
import fs from 'node:fs';
import { parseArgs } from 'node:util';

import { readDesktopFile, readEventLog } from './standin_desktop';
import { renderStandinScreen } from './standin_screen';

function main(): void {
  const { values } = parseArgs({
    options: {
      desktop: { type: 'string' },
      events: { type: 'string' },
      marks: { type: 'boolean', default: false },
      display: { type: 'string', default: '0' },
      width: { type: 'string' },
      out: { type: 'string' },
    },
  });
  if (!values.desktop || !values.out) {
    process.stderr.write('usage: quillfern-standin-screen --desktop FILE [--events FILE] [--marks] [--display N] [--width PX] --out FILE\n');
    process.exit(2);
  }
  const png = renderStandinScreen(readDesktopFile(values.desktop), {
    display: Number(values.display),
    width: values.width === undefined ? undefined : Number(values.width),
    events: readEventLog(values.events),
    markEvents: values.marks,
  });
  fs.writeFileSync(values.out, png);
}

main();
