// The share page: reads the share code in the address's fragment by the program's rules and bounds
// and shows the character with the catalogue's skills. Codes come from strangers: every text is
// put into the page as text, never as markup, and nothing is fetched from outside this tree.
'use strict';

(() => {
  const LIMITS = { code: 2 * 1024 * 1024, linkExtra: 4096, content: 4 * 1024 * 1024, text: 4096, skills: 100000 };
  const VERSION = 1;
  const PREFIX = 'BVT' + VERSION + ':';
  const LARGEST_NUMBER = 2147483647n;

  const MESSAGES = {
    notACode: 'Das ist kein Charakter-Code: Ein Code beginnt mit „' + PREFIX + '“.',
    broken: 'Der Charakter-Code ist beschädigt oder unvollständig.',
    tooLarge: 'Der Charakter-Code ist zu groß.',
    otherVersion: (v) => 'Der Charakter-Code hat die Version ' + v + '; dieses Programm liest nur Codes der Version ' + VERSION + '.',
    trimmedText: 'Ein Text im Charakter-Code beginnt oder endet mit einem Leer- oder Steuerzeichen; so kann ihn keine Charakterdatei aufnehmen.',
    lineBreak: 'Ein Text des Charakters enthält einen Zeilenumbruch; so kann ihn keine Charakterdatei aufnehmen.',
    skillEnds: 'Eine Fertigkeit des Charakters beginnt oder endet mit einem Leer- oder Steuerzeichen; so kann sie keine Charakterdatei aufnehmen.',
    noneWith: (s) => 'Die Fertigkeiten „None“ und „' + s + '“ können nicht zusammen in einer Charakterdatei stehen.',
    catalogue: 'Der Katalog dieser Seite konnte nicht geladen werden.',
  };
  const NOT_IN_CATALOGUE = 'Nicht im Katalog';

  class Refusal extends Error {}
  const refuse = (message) => { throw new Refusal(message); };

  // ---- text ----

  // The program's whitespace (QChar::isSpace), which a code may hold anywhere.
  const SPACE = /[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]/g;
  const EDGE_SPACE = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+|[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+$/g;
  const ansi = new TextDecoder('windows-1252');
  const utf8 = new TextDecoder('utf-8');

  // Percent-encoding undone byte by byte, as the program does: "%" without two hex digits stays.
  function percentDecoded(text) {
    const bytes = new TextEncoder().encode(text);
    const out = new Uint8Array(bytes.length);
    let n = 0;
    const hex = (b) => (b >= 48 && b <= 57 ? b - 48 : b >= 65 && b <= 70 ? b - 55 : b >= 97 && b <= 102 ? b - 87 : -1);
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 37 && i + 2 < bytes.length && hex(bytes[i + 1]) >= 0 && hex(bytes[i + 2]) >= 0) {
        out[n++] = hex(bytes[i + 1]) * 16 + hex(bytes[i + 2]);
        i += 2;
      } else {
        out[n++] = bytes[i];
      }
    }
    return utf8.decode(out.subarray(0, n));
  }

  // The code a pasted text or address carries (the program's shareCodeInText).
  function codeInText(text) {
    const trimmed = text.replace(EDGE_SPACE, '');
    if (/^brevant:/i.test(trimmed)) return percentDecoded(trimmed.slice('brevant:'.length));
    if (/^https?:\/\//i.test(trimmed)) {
      const hash = trimmed.indexOf('#');
      return hash < 0 ? '' : percentDecoded(trimmed.slice(hash + 1));
    }
    return trimmed;
  }

  // ---- base64url, only as the writer makes it ----

  const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

  function base64urlBytes(body) {
    if (body.length % 4 === 1) refuse(MESSAGES.broken);
    const out = new Uint8Array(Math.floor((body.length * 3) / 4));
    let bits = 0, value = 0, n = 0;
    for (let i = 0; i < body.length; ++i) {
      value = (value << 6) | LETTERS.indexOf(body[i]);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out[n++] = (value >> bits) & 0xff;
      }
    }
    // Bits past the data in the last letter decode to the same bytes but are no code of the program.
    if ((value & ((1 << bits) - 1)) !== 0) refuse(MESSAGES.broken);
    return out.subarray(0, n);
  }

  // ---- zlib, bounded ----

  async function inflateBounded(bytes, limit) {
    const stream = new DecompressionStream('deflate');
    const writer = stream.writable.getWriter();
    writer.write(bytes).catch(() => {});
    writer.close().catch(() => {});
    const reader = stream.readable.getReader();
    const chunks = [];
    let total = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > limit) {
          reader.cancel().catch(() => {});
          refuse(MESSAGES.tooLarge);
        }
        chunks.push(value);
      }
    } catch (e) {
      if (e instanceof Refusal) throw e;
      refuse(MESSAGES.broken);
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  // ---- content ----

  // Read front to back; a step past the end or a value out of range marks it broken, and every
  // later step then reads nothing.
  class ContentReader {
    constructor(bytes) { this.bytes = bytes; this.at = 0; this.broken = false; }
    fail() { this.broken = true; return 0n; }
    remaining() { return this.bytes.length - this.at; }
    atEnd() { return this.at === this.bytes.length; }
    number() {
      let value = 0n;
      for (let shift = 0; !this.broken; shift += 7) {
        if (this.at >= this.bytes.length || shift > 63) return this.fail();
        const byte = this.bytes[this.at++];
        if (shift === 63 && byte > 1) return this.fail();
        value |= BigInt(byte & 0x7f) << BigInt(shift);
        if (!(byte & 0x80)) return value;
      }
      return 0n;
    }
    byte() {
      if (this.broken || this.at >= this.bytes.length) { this.fail(); return 0; }
      return this.bytes[this.at++];
    }
    text() {
      const length = this.number();
      if (this.broken || length > BigInt(LIMITS.text) || length > BigInt(this.remaining())) {
        this.fail();
        return new Uint8Array(0);
      }
      const bytes = this.bytes.subarray(this.at, this.at + Number(length));
      this.at += Number(length);
      return bytes;
    }
    count() {
      const value = this.number();
      if (this.broken || value > BigInt(this.remaining())) { this.fail(); return 0; }
      return Number(value);
    }
  }

  function parseContent(content) {
    const input = new ContentReader(content);
    const atNoFilter = input.byte();
    const character = { name: input.text(), class1: input.text(), class2: input.text(), filters: [], numbers: [], texts: [] };
    // A filter at its no-filter text travels as a mark; the page does not show filters.
    for (let i = 0; i < 8; ++i) character.filters.push(atNoFilter & (1 << i) ? null : input.text());
    const numbers = input.count();
    if (numbers > LIMITS.skills) refuse(MESSAGES.tooLarge);
    let number = 0n;
    for (let i = 0; i < numbers && !input.broken; ++i) {
      // Compared before adding: a difference near 2^64 must not wrap round to a small number.
      const difference = input.number();
      if (difference > LARGEST_NUMBER - number) refuse(MESSAGES.broken);
      number += difference;
      if (number === 0n) refuse(MESSAGES.broken);
      character.numbers.push(Number(number));
    }
    const texts = input.count();
    if (numbers + texts > LIMITS.skills) refuse(MESSAGES.tooLarge);
    for (let i = 0; i < texts && !input.broken; ++i) character.texts.push(input.text());
    if (input.broken || !input.atEnd()) refuse(MESSAGES.broken);
    return character;
  }

  const trimmedBytes = (b) => {
    let from = 0, to = b.length;
    while (from < to && b[from] <= 32) ++from;
    while (to > from && b[to - 1] <= 32) --to;
    return b.subarray(from, to);
  };
  const breaksLine = (b) => b.includes(10) || b.includes(13);
  const readsBack = (b) => !breaksLine(b) && trimmedBytes(b).length === b.length;

  // The INI integer rule of the program's files: decimal with a sign, or hexadecimal after "$" or "0x".
  function iniInteger(text) {
    const m = /^ *(?:(0[xX])([0-9a-fA-F]+)|([-+]?)(\$?)([0-9a-fA-F]+))$/.exec(text);
    if (!m) return null;
    const hex = Boolean(m[1] || m[4]);
    const digits = m[2] || m[5];
    if (!hex && !/^[0-9]+$/.test(digits)) return null;
    let value = 0n;
    for (const d of digits) {
      value = value * (hex ? 16n : 10n) + BigInt(parseInt(d, 16));
      if (value > 0xffffffffn) return null;
    }
    const negative = m[3] === '-';
    if (hex) {
      let v = Number(BigInt.asIntN(32, value));
      return negative ? Number(BigInt.asIntN(32, BigInt(-v))) : v;
    }
    if (negative) return value > 2147483648n ? null : -Number(value);
    return value > 2147483647n ? null : Number(value);
  }

  // ---- catalogue pieces ----

  let cataloguePromise = null;
  const pieces = new Map();
  function catalogueIndex() {
    cataloguePromise ??= fetch('katalog/index.json').then((r) => (r.ok ? r.json() : refuse(MESSAGES.catalogue)));
    return cataloguePromise;
  }
  function pieceOf(index, number) {
    let low = 0, high = index.pieces.length - 1, found = -1;
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (index.pieces[mid] <= number) { found = mid; low = mid + 1; } else { high = mid - 1; }
    }
    return found;
  }
  function loadPiece(piece) {
    if (!pieces.has(piece))
      pieces.set(piece, fetch('katalog/' + piece + '.json').then((r) => (r.ok ? r.json() : refuse(MESSAGES.catalogue))));
    return pieces.get(piece);
  }
  // The rows whose number cells the numbers name, fetched once per piece.
  async function rowsFor(index, numbers) {
    const wanted = new Set(numbers.map((n) => pieceOf(index, n)).filter((p) => p >= 0));
    const loaded = await Promise.all([...wanted].map((p) => loadPiece(p)));
    const rows = new Map();
    for (const piece of loaded) for (const row of piece) rows.set(row.n.toUpperCase(), row);
    return rows;
  }

  // ---- the character ----

  async function readCharacter(text) {
    if (text.length > LIMITS.code + LIMITS.linkExtra) refuse(MESSAGES.tooLarge);
    const code = text.replace(SPACE, '');
    if (code.length > LIMITS.code) refuse(MESSAGES.tooLarge);
    const prefix = /^BVT([1-9][0-9]{0,8}):/.exec(code);
    if (!prefix) refuse(MESSAGES.notACode);
    if (Number(prefix[1]) !== VERSION) refuse(MESSAGES.otherVersion(Number(prefix[1])));
    const body = code.slice(prefix[0].length);
    if (!/^[A-Za-z0-9_-]*$/.test(body)) refuse(MESSAGES.broken);
    const content = await inflateBounded(base64urlBytes(body), LIMITS.content);
    const character = parseContent(content);

    const stored = [character.name, character.class1, character.class2, ...character.filters.filter((f) => f !== null)];
    if (stored.some((t) => trimmedBytes(t).length !== t.length)) refuse(MESSAGES.trimmedText);
    if (stored.some(breaksLine) || character.texts.some(breaksLine)) refuse(MESSAGES.lineBreak);
    if (!character.texts.every(readsBack)) refuse(MESSAGES.skillEnds);

    const index = await catalogueIndex();
    const rows = await rowsFor(index, character.numbers);
    const skills = character.numbers.map((n) => {
      const row = rows.get(String(n));
      return row ? { name: row.name, row } : { name: String(n), row: null };
    });
    const texts = character.texts.map((t) => ansi.decode(t));
    if (texts.includes('None')) {
      // A list stored by name ends at "None": every other text must read back by number.
      const integers = texts.map((t) => [t, iniInteger(t)]).filter(([, v]) => v !== null);
      const numberRows = await rowsFor(index, integers.filter(([, v]) => v > 0).map(([, v]) => v));
      const foreign = integers.find(([t, v]) => v <= 0 || numberRows.has(t.toUpperCase()));
      if (foreign) refuse(MESSAGES.noneWith(foreign[0]));
    }
    for (const t of texts) skills.push({ name: t, row: null });
    return { code, name: ansi.decode(character.name), class1: ansi.decode(character.class1),
             class2: ansi.decode(character.class2), skills, index };
  }

  // ---- the page ----

  const element = (tag, className, text) => {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const pathUrl = (base, path) => base + path.split('/').map(encodeURIComponent).join('/');
  const collator = new Intl.Collator('de', { sensitivity: 'accent' });

  function descriptionOf(row) {
    const p = element('p', 'beschreibung');
    let at = 0;
    for (const [start, length] of row.ranges) {
      p.append(row.description.slice(at, start), element('strong', 'bereich', row.description.slice(start, start + length)));
      at = start + length;
    }
    p.append(row.description.slice(at));
    return p;
  }

  function skillItem(skill, index) {
    const li = element('li', 'fertigkeit');
    const row = skill.row;
    if (row && row.picture) {
      const img = element('img', 'bild');
      img.src = pathUrl(index.pictures, row.picture);
      img.alt = '';
      img.width = 64;
      img.height = 64;
      li.append(img);
    }
    const body = element('div', 'inhalt');
    const title = element('h3', 'name');
    if (row && /^[0-9]+$/.test(row.n)) {
      const a = element('a', null, skill.name);
      a.href = index.pages + 'bvt-skill' + row.n + '.html';
      title.append(a);
    } else {
      title.textContent = skill.name;
    }
    body.append(title);
    if (row) {
      body.append(element('p', 'art', [row.class, row.type, row.chapter].filter(Boolean).join(' · ')));
      body.append(descriptionOf(row));
      const costs = element('ul', 'kosten');
      row.costs.forEach((value, i) => {
        if (value === '0') return;
        const cost = element('li', 'kosten-eintrag');
        const icon = element('img');
        icon.src = index.costs[i].icon;
        icon.alt = index.costs[i].name;
        icon.title = index.costs[i].name;
        cost.append(icon, element('span', null, value));
        costs.append(cost);
      });
      if (costs.childElementCount) body.append(costs);
    }
    li.append(body);
    return li;
  }

  // Skills grouped by attribute in the catalogue's order, those it lacks last.
  function groupsOf(character) {
    const order = character.index.attributes.map((a) => a.toUpperCase());
    const groups = new Map();
    for (const skill of character.skills) {
      const key = skill.row ? skill.row.attribute : null;
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(skill);
    }
    const place = (key) => {
      if (key === null) return order.length + 1;
      const i = order.indexOf(key.toUpperCase());
      return i < 0 ? order.length : i;
    };
    return [...groups.entries()].sort((a, b) => place(a[0]) - place(b[0]) || collator.compare(a[0] ?? '', b[0] ?? ''))
      .map(([key, skills]) => [key ?? NOT_IN_CATALOGUE, skills.sort((x, y) => collator.compare(x.name, y.name))]);
  }

  function showCharacter(main, character) {
    main.replaceChildren();
    const head = element('section', 'kopf');
    const name = element('h1', character.name ? null : 'leer', character.name);
    name.id = 'name';
    head.append(name);
    const classes = element('p', 'klassen');
    classes.id = 'klassen';
    classes.append(element('span', 'klasse', character.class1), ' / ', element('span', 'klasse', character.class2));
    const open = element('a', 'knopf', 'In Brevant öffnen');
    open.id = 'oeffnen';
    open.href = 'brevant:' + character.code;
    head.append(classes, element('p', 'anzahl', character.skills.length === 1 ? '1 Fertigkeit' : character.skills.length + ' Fertigkeiten'), open);
    main.append(head);
    for (const [attribute, skills] of groupsOf(character)) {
      const section = element('section', 'gruppe');
      section.append(element('h2', null, attribute));
      const list = element('ul', 'liste');
      for (const skill of skills) list.append(skillItem(skill, character.index));
      section.append(list);
      main.append(section);
    }
    document.title = 'Brevant – ' + (character.name || 'Charakter');
    main.dataset.state = 'gezeigt';
    // For measuring: when the character stood on the page.
    performance.mark('brevant-gezeigt');
  }

  function showRefusal(main, message) {
    const p = element('p', 'fehler', message);
    p.id = 'fehler';
    p.setAttribute('role', 'alert');
    main.replaceChildren(p);
    main.dataset.state = 'abgelehnt';
  }

  let shown = 0;
  async function show(text) {
    const main = document.getElementById('charakter');
    const turn = ++shown;
    main.dataset.state = 'laden';
    try {
      const character = await readCharacter(text);
      if (turn === shown) showCharacter(main, character);
    } catch (e) {
      if (turn !== shown) return;
      showRefusal(main, e instanceof Refusal ? e.message : MESSAGES.broken);
    }
  }

  function showAddress() {
    const fragment = location.hash.startsWith('#') ? location.hash.slice(1) : location.hash;
    show(fragment.length > LIMITS.code + LIMITS.linkExtra ? fragment : percentDecoded(fragment));
  }

  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('eingabe').addEventListener('submit', (event) => {
      event.preventDefault();
      const text = codeInText(document.getElementById('codefeld').value);
      // A code short enough for an address becomes the page's address, so it can be passed on.
      if (text.length < 64 * 1024 && !/[\s%]/.test(text)) {
        history.replaceState(null, '', '#' + text);
      }
      show(text);
    });
    window.addEventListener('hashchange', showAddress);
    showAddress();
  });
})();
