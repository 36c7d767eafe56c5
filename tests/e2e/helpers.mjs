// What the browser tests share: one headless chromium per file, and for every test a served
// core on a data folder of its own with a new browser context and page on it, so that a test
// that fails leaves nothing behind for the next; the core's view model as the page sees it;
// waits for a condition; and small pictures to add.

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

export const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const require = createRequire(join(root, "web", "package.json"));
const { chromium } = require("playwright-core");

export const binary = process.env.KORVESSA_BINARY || join(root, "build", "korvessa");
const chromiumPath = process.env.KORVESSA_CHROMIUM || "/usr/bin/chromium";

// Headless chromium for one test file; each test opens a context of its own in it.
export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--no-first-run",
    ],
  });
}

// A test's own world: `korvessa serve` on a fresh data folder, and a new context of `browser`
// (no cookies, storage or open pages from another test) with one page, of `viewport`.
// Resolves with { scratch, server, address, context, page }; closeSession ends it.
export async function openSession(browser, viewport) {
  const scratch = mkdtempSync(join(tmpdir(), "korvessa-e2e-"));
  const session = { scratch };
  try {
    ({ child: session.server, address: session.address } = await startServer(binary, join(scratch, "data")));
    session.context = await browser.newContext({ acceptDownloads: true, viewport });
    session.page = await session.context.newPage();
    return session;
  } catch (error) {
    await closeSession(session);
    throw error;
  }
}

// Ends what openSession started: the context, then the server (waited for, so that it
// writes nothing more), then the data folder.
export async function closeSession(session) {
  if (!session) return;
  await session.context?.close().catch(() => {});
  const server = session.server;
  if (server && server.exitCode === null && server.signalCode === null) {
    const ended = new Promise((resolve) => server.once("exit", resolve));
    server.kill("SIGTERM");
    await ended;
  }
  rmSync(session.scratch, { recursive: true, force: true });
}

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

// A plain RGB PNG of `width` x `height` in one colour.
export function png(width, height, [r, g, b]) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "ascii");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, "ascii"), data])));
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// `korvessa serve` on `dataDir` (on `port`, else on one the system picks); resolves with the
// process and the address it printed.
export function startServer(binary, dataDir, port = 0) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ["serve", "--port", String(port), "--data-dir", dataDir], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`no address printed: ${out}`));
    }, 20000);
    child.stdout.on("data", (data) => {
      out += data;
      const found = out.match(/http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]+/);
      if (found) {
        clearTimeout(timer);
        resolve({ child, address: found[0] });
      }
    });
    child.stderr.on("data", (data) => (out += data));
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`serve exited with ${code}: ${out}`));
    });
  });
}

// The core's view model as `page` sees it.
export function coreView(page) {
  return page.evaluate(() =>
    fetch("/api/view", {
      headers: { "X-Korvessa-Token": sessionStorage.getItem("korvessa.token") },
    }).then((r) => r.json()),
  );
}

// Waits until `check` resolves true; fails after `timeoutMs`.
export async function until(check, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error("timed out waiting");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Lets `ms` pass on purpose: a core that answers late by design, a user who pauses. Not a
// wait for something to happen (that is `until` or one of playwright's waits).
export function pace(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Opens workflow step `index` with the step bar and waits until it is the open one.
export async function openStepOf(page, index) {
  await page.locator(".step-bar .step").nth(index).click();
  await page.waitForFunction((i) => {
    const active = document.querySelector(".step-bar .step.active");
    return active && [...document.querySelectorAll(".step-bar .step")].indexOf(active) === i;
  }, index);
}

// Waits until the page's layout has settled: two animation frames in a row with the same
// document size and scroll position, and no animation running that ends (an indeterminate
// progress bar runs for ever and moves nothing else).
export async function layoutSettled(page) {
  await page.evaluate(() => delete window.__korvessaLayout);
  await page.waitForFunction(
    () => {
      const root = document.documentElement;
      const now = [root.scrollWidth, root.scrollHeight, window.scrollX, window.scrollY].join();
      const same = window.__korvessaLayout === now;
      window.__korvessaLayout = now;
      const ending = (a) => a.playState === "running" && a.effect?.getComputedTiming().endTime !== Infinity;
      return same && !document.getAnimations().some(ending);
    },
    null,
    { polling: "raf" },
  );
}
