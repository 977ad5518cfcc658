// Splits a byte stream into UTF-8 text lines ended by "\n", as both quillfern and perchlet
// frame their messages. A last piece without its line feed is never delivered.
import { StringDecoder } from 'node:string_decoder';
import type { Readable } from 'node:stream';

export function onLines(stream: Readable, deliver: (line: string) => void): void {
  const decoder = new StringDecoder('utf8');
  let pending = '';
  stream.on('data', (chunk: Buffer | string) => {
    pending += typeof chunk === 'string' ? chunk : decoder.write(chunk);
    let newline = pending.indexOf('\n');
    while (newline >= 0) {
      const line = pending.slice(0, newline);
      pending = pending.slice(newline + 1);
      deliver(line);
      newline = pending.indexOf('\n');
    }
  });
}
