// Drives Debian's Chromium (headless, through playwright-core) over the share page for the share
// page test: for each case it loads the page (or pastes the code into the page's box when the code
// is too long for an address), waits until the page has decided, and reports what it shows and
// every address the page requested. Input: a JSON file named by the first argument; output: JSON.
'use strict';
const fs = require('fs');
const { chromium } = require('playwright-core');

async function shown(page) {
  await page.waitForSelector('#charakter:not([data-state="laden"])', { timeout: 20000 });
  await page.waitForLoadState('networkidle');
  return page.evaluate(() => {
    const main = document.getElementById('charakter');
    const text = (e) => (e ? e.textContent : null);
    return {
      state: main.dataset.state,
      error: text(document.getElementById('fehler')),
      name: text(document.getElementById('name')),
      classes: [...document.querySelectorAll('#klassen .klasse')].map((e) => e.textContent),
      skills: [...document.querySelectorAll('.fertigkeit .name')].map((e) => e.textContent),
      groups: [...document.querySelectorAll('.gruppe h2')].map((e) => e.textContent),
      ranges: [...document.querySelectorAll('.bereich')].map((e) => e.textContent),
      costIcons: [...document.querySelectorAll('.kosten-eintrag img')].map((e) => e.getAttribute('src')),
      open: document.getElementById('oeffnen') ? document.getElementById('oeffnen').getAttribute('href') : null,
      picturesLoaded: [...document.querySelectorAll('img')].every((i) => i.complete && i.naturalWidth > 0),
    };
  });
}

(async () => {
  const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
  const context = await chromium.launchPersistentContext(input.userDataDir, {
    executablePath: input.chromium,
    headless: true,
    // The sandbox stays on unless the test runs as root, where Chromium cannot use it.
    chromiumSandbox: !input.args.includes('--no-sandbox'),
    args: input.args,
  });
  const requests = [];
  context.on('request', (r) => requests.push(r.url()));
  const failed = [];
  context.on('requestfailed', (r) => failed.push(r.url()));
  context.on('response', (r) => { if (r.status() >= 400) failed.push(r.url() + ' ' + r.status()); });
  const page = context.pages()[0] || (await context.newPage());
  const results = [];
  for (const c of input.cases) {
    await page.goto('about:blank');
    if (c.paste !== undefined) {
      await page.goto(c.url);
      await shown(page);
      await page.fill('#codefeld', c.paste);
      await page.click('#eingabe button');
    } else {
      await page.goto(c.url);
    }
    results.push(await shown(page));
  }
  for (const s of input.shots || []) {
    await page.setViewportSize({ width: s.width, height: s.height });
    await page.goto('about:blank');
    await page.goto(s.url);
    await shown(page);
    await page.screenshot({ path: s.path, fullPage: true });
  }
  await context.close();
  process.stdout.write(JSON.stringify({ results, requests, failed }));
})().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + '\n');
  process.exit(1);
});
