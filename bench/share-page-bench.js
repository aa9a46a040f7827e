// The share page's load: a 20-skill character whose skills lie in 20 different catalogue pieces
// (the worst case), opened ROUNDS times in a new profile each; prints each round and the medians.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

const [pageUrl, indexFile, roundsText, profiles, ...extra] = process.argv.slice(2);
const index = JSON.parse(fs.readFileSync(indexFile, 'utf8'));

function varint(out, value) {
  do {
    let low = value % 128;
    value = Math.floor(value / 128);
    out.push(value ? low | 0x80 : low);
  } while (value);
}
// Every filter at its no-filter text, name and classes, the skill numbers as differences.
function codeOf(numbers) {
  const out = [0xff];
  for (const text of ['Messung', 'Krieger', 'Keine']) {
    varint(out, text.length);
    for (const c of text) out.push(c.charCodeAt(0));
  }
  varint(out, numbers.length);
  let previous = 0;
  for (const n of numbers) { varint(out, n - previous); previous = n; }
  varint(out, 0);
  return 'BVT1:' + zlib.deflateSync(Buffer.from(out), { level: 9 }).toString('base64url');
}

const step = Math.max(1, Math.floor(index.pieces.length / 20));
const numbers = [];
for (let p = 0; p < index.pieces.length && numbers.length < 20; p += step) numbers.push(index.pieces[p]);
const link = pageUrl + '#' + codeOf(numbers);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

(async () => {
  const times = [], sizes = [];
  for (let round = 0; round < Number(roundsText); ++round) {
    const dir = path.join(profiles, String(round));
    fs.mkdirSync(dir, { recursive: true });
    const context = await chromium.launchPersistentContext(dir, {
      executablePath: require('child_process').execSync('command -v chromium', { shell: '/bin/bash' }).toString().trim(),
      headless: true,
      chromiumSandbox: !extra.includes('--no-sandbox'),
      args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', ...extra],
    });
    const page = context.pages()[0] || (await context.newPage());
    // The bytes fetched: the tree's files behind the answered requests (the server sends them as they are).
    const root = path.resolve(path.dirname(indexFile), '../../..');
    const fetched = [];
    page.on('requestfinished', (r) => fetched.push(new URL(r.url()).pathname));
    await page.goto(link);
    await page.waitForSelector('#charakter[data-state="gezeigt"]', { timeout: 30000 });
    const shownMs = await page.evaluate(() => performance.getEntriesByName('brevant-gezeigt')[0].startTime);
    await page.waitForLoadState('networkidle');
    const skills = await page.$$eval('.fertigkeit', (e) => e.length);
    const bytes = fetched.reduce((sum, p) => {
      const file = path.join(root, decodeURIComponent(p.endsWith('/') ? p + 'index.html' : p));
      return sum + (fs.existsSync(file) ? fs.statSync(file).size : 0);
    }, 0);
    times.push(shownMs);
    sizes.push(bytes);
    console.log(`round ${round + 1}: shown after ${shownMs.toFixed(0)} ms, ${skills} skills, ${fetched.length} requests, ${(bytes / 1e6).toFixed(3)} MB fetched`);
    await context.close();
  }
  console.log(`catalogue pieces: ${index.pieces.length}; skills in ${numbers.length} pieces`);
  console.log(`median: shown after ${median(times).toFixed(0)} ms (goal 1000), ${(median(sizes) / 1e6).toFixed(3)} MB fetched (goal 2)`);
})().catch((e) => { console.error(e); process.exit(1); });
