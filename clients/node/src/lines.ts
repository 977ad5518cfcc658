// Splits a byte stream into UTF-8 text lines ended by "\n", as both quillfern and perchlet
// frame their messages. A last piece without its line feed is never delivered.
//
// A peer that never ends its line would otherwise make the host buffer without limit, so a
// line longer than `maxLineBytes` (its line feed not counted) is not buffered: the reader
// stops and `overflow` is called once. The bytes are kept as received and decoded per line,
// so a character split across chunks is decoded whole.
import type { Readable } from 'node:stream';

export interface LineLimit {
  maxLineBytes: number;
  /** Called once when a line outgrows the limit; nothing is delivered afterwards. */
  overflow: () => void;
}

export function onLines(stream: Readable, deliver: (line: string) => void, limit: LineLimit): void {
  let pieces: Buffer[] = [];
  let pendingBytes = 0;
  let stopped = false;
  const stop = () => {
    stopped = true;
    pieces = [];
    stream.off('data', receive);
    limit.overflow();
  };
  const receive = (chunk: Buffer | string) => {
    let bytes = typeof chunk === 'string' ? Buffer.from(chunk, 'utf8') : chunk;
    let newline = bytes.indexOf(0x0a);
    while (newline >= 0 && !stopped) {
      if (pendingBytes + newline > limit.maxLineBytes) return stop();
      pieces.push(bytes.subarray(0, newline));
      const line = Buffer.concat(pieces).toString('utf8');
      pieces = [];
      pendingBytes = 0;
      bytes = bytes.subarray(newline + 1);
      deliver(line);
      newline = bytes.indexOf(0x0a);
    }
    if (stopped || bytes.length === 0) return;
    pendingBytes += bytes.length;
    if (pendingBytes > limit.maxLineBytes) return stop();
    pieces.push(bytes);
  };
  stream.on('data', receive);
}

/** How much of a child's standard error is kept for its exit report. */
export const MAX_KEPT_STDERR = 65536;

// Appends what a child wrote to what is kept of it, up to MAX_KEPT_STDERR characters: a child
// that writes without end costs the host no more than that.
export function keepCapped(kept: string, text: string): string {
  return kept.length >= MAX_KEPT_STDERR ? kept : kept + text.slice(0, MAX_KEPT_STDERR - kept.length);
}
