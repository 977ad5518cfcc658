// What a JSON Schema cannot see in a line: a schema validates the parsed value, so repeated
// members, integers written with a fraction or exponent (1.0, 1e2) and a byte order mark are
// invisible to it. quillfern refuses all of them; this scanner tells such lines
// apart, so the tests can insist that every other refused line also fails the schema.

// The reason a refused line is beyond a schema, or null when a schema should refuse it too.
export function schemaBlindSpot(line) {
  if (line.startsWith('\uFEFF')) return 'byte order mark';
  try {
    JSON.parse(line);
  } catch {
    return 'not JSON';
  }
  const scan = scanJson(line);
  if (scan.repeatedMember) return 'repeated member';
  if (scan.integralFloat) return 'integer written with a fraction or exponent';
  return null;
}

// A small parser of text that JSON.parse already accepted.
function scanJson(text) {
  const result = { repeatedMember: false, integralFloat: false };
  let i = 0;
  const space = () => {
    while (i < text.length && ' \t\r\n'.includes(text[i])) i++;
  };
  const string = () => {
    let out = '';
    i++; // opening quote
    while (text[i] !== '"') {
      if (text[i] === '\\') {
        out += text.slice(i, i + 2);
        i += 2;
      } else {
        out += text[i++];
      }
    }
    i++;
    return out;
  };
  const value = () => {
    space();
    const c = text[i];
    if (c === '{' || c === '[') {
      const close = c === '{' ? '}' : ']';
      const names = new Set();
      i++;
      space();
      while (text[i] !== close) {
        if (c === '{') {
          const name = JSON.parse(`"${string()}"`);
          if (names.has(name)) result.repeatedMember = true;
          names.add(name);
          space();
          i++; // colon
        }
        value();
        space();
        if (text[i] === ',') i++;
        space();
      }
      i++;
    } else if (c === '"') {
      string();
    } else {
      const token = /^[^,\]}\s]+/.exec(text.slice(i))[0];
      i += token.length;
      if (/[.eE]/.test(token) && Number.isInteger(Number(token))) result.integralFloat = true;
    }
  };
  value();
  return result;
}
