// Typing in the page with a variant table of 100 rows open: the page's own work per keystroke
// (the main thread's task time, read from the browser: handling the key, sending it, and
// drawing the core's answer), and the wall time from the key until the answer is drawn,
// beside the same typing in the product title with no variants (the floor).
//
//     node bench/offer_typing.mjs [--rows 100] [--keys 60]
// (KORVESSA_BINARY names the program, as in the browser tests.)

import { closeSession, launchBrowser, openSession, openStepOf } from "../tests/e2e/helpers.mjs";

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const rows = option("--rows", 100);
const keys = option("--keys", 60);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Per key typed into the focused field, each until answered and drawn: the wall times, and
// the page's main-thread task time per key.
async function typing(page, cdp) {
  const taskTime = async () =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  const times = [];
  const busyBefore = await taskTime();
  for (let i = 0; i < keys; i++) {
    const started = performance.now();
    await page.keyboard.type(String.fromCharCode(97 + (i % 26)));
    await page.evaluate(async () => {
      await window.__korvessaFlush?.();
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
    });
    times.push(performance.now() - started);
  }
  const busy = ((await taskTime()) - busyBefore) * 1000 / keys;
  return { wall: median(times), busy };
}

const browser = await launchBrowser();
const session = await openSession(browser, { width: 1180, height: 820 });
try {
  const page = session.page;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.goto(session.address);
  await page.locator(".hero .primary").click();
  await page.locator(".step-bar").waitFor();
  await openStepOf(page, 1);

  await page.locator('[data-field="title"] input, [data-field="title"] textarea').first().focus();
  const floor = await typing(page, cdp);

  await page.locator('[data-testid="offer-card"] > summary').click();
  await page.locator('[data-testid="variant-add-option"]').click();
  for (let i = 0; i < rows; i++) {
    await page.locator('[data-testid="variant-add-row"]').click();
    await page.locator('[data-testid="variant-row"]').nth(i).waitFor();
  }
  await page.locator(`[data-testid="variant-${rows - 1}-sku"]`).focus();
  const table = await typing(page, cdp);

  const line = (what, r) =>
    console.log(`${what}: page work ${r.busy.toFixed(2)} ms per key, answered and drawn in ${r.wall.toFixed(2)} ms (median)`);
  line("title, no variants", floor);
  line(`variant cell, ${rows} rows`, table);
  console.log(`page work, ratio to the floor: ${(table.busy / floor.busy).toFixed(2)}`);
} finally {
  await closeSession(session);
  await browser.close();
}
