// The Spelling line of the product step in headless chromium: a misspelled word typed into
// the short description is listed once typing settles, "Use" puts a suggestion in its place,
// and "Add to dictionary" keeps a word out of the report for good.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const require = createRequire(join(root, "web", "package.json"));
const { chromium } = require("playwright-core");

const binary = process.env.KORVESSA_BINARY || join(root, "build", "korvessa");
const chromiumPath = process.env.KORVESSA_CHROMIUM || "/usr/bin/chromium";

let scratch, server, address, context, page;

function startServer(dataDir) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ["serve", "--port", "0", "--data-dir", dataDir], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    const timer = setTimeout(() => reject(new Error(`no address printed: ${out}`)), 20000);
    child.stdout.on("data", (data) => {
      out += data;
      const found = out.match(/http:\/\/127\.0\.0\.1:(\d+)\/#token=[0-9a-f]+/);
      if (found) {
        clearTimeout(timer);
        resolve({ child, address: found[0] });
      }
    });
    child.stderr.on("data", (data) => (out += data));
    child.on("exit", (code) => reject(new Error(`serve exited with ${code}: ${out}`)));
  });
}

function view() {
  return page.evaluate(() =>
    fetch("/api/view", {
      headers: { "X-Korvessa-Token": sessionStorage.getItem("korvessa.token") },
    }).then((r) => r.json()),
  );
}

async function spellingWords() {
  const v = await view();
  const line = v.work.product.qualityCard.spelling;
  return line.pending ? null : line.words.map((w) => w.word);
}

// Waits until the core's current report (not a pending one) satisfies `check`.
async function reportWhere(check, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const words = await spellingWords();
    if (words && check(words)) return words;
    if (Date.now() > end) throw new Error(`timed out; last words: ${JSON.stringify(words)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

async function openProductStep() {
  await page.locator(".step-bar .step").nth(1).click();
  await page.locator('[data-testid="field-summary"]').waitFor();
  const card = page.locator(".quality-card");
  if (!(await card.evaluate((el) => el.open))) await card.locator("summary").first().click();
  const line = page.locator('[data-testid="spelling"]');
  if (!(await line.evaluate((el) => el.open))) await line.locator("summary").click();
}

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), "korvessa-e2e-spelling-"));
  ({ child: server, address } = await startServer(join(scratch, "data")));
  context = await chromium.launchPersistentContext(join(scratch, "profile"), {
    executablePath: chromiumPath,
    headless: true,
    viewport: { width: 1280, height: 900 },
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run"],
  });
  page = context.pages()[0] || (await context.newPage());
});

after(async () => {
  await context?.close();
  server?.kill("SIGTERM");
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

test("a misspelled word in the summary is listed and Use replaces it", async () => {
  const url = new URL(address);
  url.search = "?lang=en";
  await page.goto(url.href);
  await page.getByRole("button", { name: "New Project" }).click();
  await page.locator(".step-bar").waitFor();
  await openProductStep();

  const summary = page.locator('[data-testid="field-summary"]');
  await summary.fill("");
  await summary.click();
  await page.keyboard.type("You will recieve a printable planner.", { delay: 0 });
  await reportWhere((words) => words.includes("recieve"));

  const row = page.locator('[data-testid="spelling-word"]', { hasText: "recieve" });
  await row.waitFor();
  assert.match(await page.locator('[data-testid="spelling-summary"]').innerText(), /words? to check/);
  await row.getByRole("button", { name: "Use “receive”" }).click();
  await reportWhere((words) => !words.includes("recieve"));
  assert.equal(await summary.inputValue(), "You will receive a printable planner.");
});

test("Add to dictionary keeps a word out of the report after a reload", async () => {
  const summary = page.locator('[data-testid="field-summary"]');
  await summary.click();
  await page.keyboard.press("End");
  await page.keyboard.type(" Made by zorblatic.", { delay: 0 });
  await reportWhere((words) => words.includes("zorblatic"));
  const row = page.locator('[data-testid="spelling-word"]', { hasText: "zorblatic" });
  await row.getByRole("button", { name: "Add to dictionary" }).click();
  await reportWhere((words) => !words.includes("zorblatic"));
  assert.equal(await page.locator('[data-testid="spelling-word"]', { hasText: "zorblatic" }).count(), 0);

  await page.reload();
  await openProductStep();
  assert.match(await page.locator('[data-testid="field-summary"]').inputValue(), /zorblatic/);
  await reportWhere((words) => !words.includes("zorblatic"));
  await page.locator('[data-testid="spelling-summary"]').waitFor();
  assert.equal(await page.locator('[data-testid="spelling-word"]', { hasText: "zorblatic" }).count(), 0);
});
