// The Spelling line of the product step in headless chromium: a misspelled word typed into
// the short description is listed once typing settles, "Use" puts a suggestion in its place,
// and "Add to dictionary" keeps a word out of the report for good.

import { after, afterEach, before, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { closeSession, coreView, launchBrowser, openSession, until } from "./helpers.mjs";

let browser, session, address, page;

async function spellingWords() {
  const v = await coreView(page);
  const line = v.work.product.qualityCard.spelling;
  return line.pending ? null : line.words.map((w) => w.word);
}

// Waits until the core's current report (not a pending one) satisfies `check`.
async function reportWhere(check, timeoutMs = 30000) {
  let words;
  try {
    await until(async () => {
      words = await spellingWords();
      return words !== null && check(words);
    }, timeoutMs);
  } catch {
    throw new Error(`timed out; last words: ${JSON.stringify(words)}`);
  }
  return words;
}

// A new project on its product step, the interface in English.
async function openNewProject() {
  const url = new URL(address);
  url.search = "?lang=en";
  await page.goto(url.href);
  await page.getByRole("button", { name: "New Project" }).click();
  await page.locator(".step-bar").waitFor();
  await openProductStep();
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
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

beforeEach(async () => {
  session = await openSession(browser, { width: 1280, height: 900 });
  ({ address, page } = session);
});

afterEach(async () => {
  await closeSession(session);
  session = undefined;
});

test("a misspelled word in the summary is listed and Use replaces it", async () => {
  await openNewProject();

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
  await openNewProject();
  const summary = page.locator('[data-testid="field-summary"]');
  await summary.fill("You will receive a printable planner.");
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
