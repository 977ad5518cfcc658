// Reading the stand-in desktop as its driver sees it: the desktop file (its format is
// docs/standin-desktop.md) and the event log of what quillfern posted. Only the members the
// screen needs are typed; the stand-in itself checks the rest.
import fs from 'node:fs';

export interface StandinRect {
  x: number;
  y: number;
  width: number;
  height: number;
}
export interface StandinDisplay extends StandinRect {
  id: number;
}
export interface StandinWindow extends StandinRect {
  number: number;
  pid: number;
  layer?: number;
  on_screen?: boolean;
}
export type StandinValue = string | number | boolean | { attributed: string };
export interface StandinElement {
  role?: string;
  title?: string;
  value?: StandinValue;
  placeholder?: string;
  description?: string;
  frame?: [number, number, number, number];
  enabled?: boolean;
  focused?: boolean;
  selected?: boolean;
  children?: StandinElement[];
}
export interface StandinApp {
  pid: number;
  title?: string;
  menu_bar?: StandinElement | null;
  windows?: { number: number; element: StandinElement }[];
}
export interface StandinDesktop {
  pointer?: { x: number; y: number };
  displays?: StandinDisplay[];
  windows?: StandinWindow[];
  apps?: StandinApp[];
}

/** One line of the event log: the members the screen draws. */
export interface PostedEvent {
  seq: number;
  type: number;
  x?: number;
  y?: number;
  wheel?: [number, number];
}

/**
 * The displays in the order quillfern sends them as monitors: by x, then y, then width, then
 * height (the file keeps the order the system lists them in, which is not that one).
 */
export function displaysInOrder(desktop: StandinDesktop): StandinDisplay[] {
  return [...(desktop.displays ?? [])].sort((a, b) =>
    a.x - b.x || a.y - b.y || a.width - b.width || a.height - b.height);
}

export function readDesktopFile(file: string): StandinDesktop {
  return JSON.parse(fs.readFileSync(file, 'utf8')) as StandinDesktop;
}

/** The posted events of a log; a missing log has none. Lines that are not JSON are skipped. */
export function readEventLog(file: string | undefined): PostedEvent[] {
  if (!file || !fs.existsSync(file)) return [];
  const events: PostedEvent[] = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (!line) continue;
    try {
      events.push(JSON.parse(line) as PostedEvent);
    } catch {
      // a line being written while we read; the next look has it whole
    }
  }
  return events;
}

// Quartz event types that carry the pointer's location: buttons, moves, drags and the wheel.
const POINTER_EVENT_TYPES = new Set([1, 2, 3, 4, 5, 6, 7, 22, 25, 26, 27]);

export function isPointerEvent(event: PostedEvent): boolean {
  return POINTER_EVENT_TYPES.has(event.type) && event.x !== undefined && event.y !== undefined;
}

/**
 * Where the pointer is: the stand-in keeps the desktop file's pointer until quillfern moves
 * it, so the last pointer event of the log wins over the file.
 */
export function pointerLocation(desktop: StandinDesktop, events: PostedEvent[]): { x: number; y: number } | undefined {
  for (let i = events.length - 1; i >= 0; --i) {
    const event = events[i]!;
    if (isPointerEvent(event)) return { x: event.x!, y: event.y! };
  }
  return desktop.pointer;
}

/**
 * The text an element shows: a check box its mark and title; others their value, else title,
 * placeholder or description, else the texts of children that have no frame of their own
 * (a table cell's static text).
 */
export function elementText(element: StandinElement): string {
  const value = element.value;
  if (element.role === 'AXCheckBox') {
    return `${value !== undefined && value !== 0 && value !== false ? '\u2611' : '\u2610'} ${element.title ?? ''}`.trim();
  }
  if (value !== undefined) {
    if (typeof value === 'object') return value.attributed;
    return String(value);
  }
  const own = element.title ?? element.placeholder ?? element.description;
  if (own !== undefined) return own;
  return (element.children ?? [])
    .filter((child) => !child.frame)
    .map(elementText)
    .filter(Boolean)
    .join(' ');
}
