// The product step's Offer card and variant table, filled by keyboard alone, checked by
// axe-core with the card open, and seen again in the exported archive's import files.

import { after, afterEach, before, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { closeSession, coreView, launchBrowser, openSession, openStepOf, root, until } from "./helpers.mjs";

const require = createRequire(join(root, "web", "package.json"));
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

let browser, session, page;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

beforeEach(async () => {
  session = await openSession(browser, { width: 1180, height: 820 });
  page = session.page;
  page.on("dialog", (dialog) => void dialog.accept());
  await page.goto(session.address);
  await page.locator(".hero .primary").waitFor();
});

afterEach(async () => {
  await closeSession(session);
});

// Presses Tab until the focused element matches `selector`, as a keyboard user gets there.
async function tabTo(selector, limit = 200) {
  for (let i = 0; i < limit; i++) {
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
    await page.keyboard.press("Tab");
  }
  throw new Error(`${selector} not reached by Tab`);
}

// The offer card as the core holds it.
async function card() {
  return (await coreView(page)).work.product.offerCard;
}

test("the Offer card and the variant table are filled by keyboard and land in the export", async () => {
  // An English interface, a new project, the product step.
  await page.locator('[data-testid="language"] .dropdown-button').click();
  await page.locator('[role="option"]', { hasText: "EN English" }).click();
  await until(async () => (await coreView(page)).lang === "en");
  await page.locator(".hero .primary").click();
  await page.locator(".step-bar").waitFor();
  await openStepOf(page, 1);

  await tabTo('[data-testid="offer-card"] > summary');
  await page.keyboard.press("Enter");
  await tabTo("#offer-price");
  await page.keyboard.type("12.90");
  await tabTo("#offer-currency");
  await page.keyboard.type("EUR");
  await tabTo("#offer-sku");
  await page.keyboard.type("MUG");
  await tabTo("#offer-gtin");
  await page.keyboard.type("4006381333932");
  await page.locator("#offer-gtin-hint", { hasText: "The check digit is wrong." }).waitFor();
  await page.keyboard.press("Backspace");
  await page.keyboard.type("1");
  await page.locator("#offer-gtin-hint", { hasText: "The check digit is right." }).waitFor();

  // One option, named by typing over its default name, and two rows.
  await tabTo('[data-testid="variant-add-option"]');
  await page.keyboard.press("Enter");
  await tabTo("#offer-option0");
  await page.keyboard.press("Control+A");
  await page.keyboard.type("Größe");
  for (let i = 0; i < 2; i++) {
    await tabTo('[data-testid="variant-add-row"]');
    await page.keyboard.press("Enter");
    await page.locator('[data-testid="variant-row"]').nth(i).waitFor();
  }
  // Cell by cell with Tab: value, SKU, price, stock.
  await tabTo('[data-testid="variant-0-value0"]');
  for (const text of ["S", "MUG-S", "13.00", "3"]) {
    await page.keyboard.type(text);
    await page.keyboard.press("Tab");
  }
  await tabTo('[data-testid="variant-1-value0"]');
  for (const text of ["M", "MUG-M", "", "0"]) {
    if (text) await page.keyboard.type(text);
    await page.keyboard.press("Tab");
  }
  await until(async () => {
    const c = await card();
    const rows = c.variants.rows;
    return rows.length === 2 && rows[1].cells[3].value === "0" && c.variants.options[0].value === "Größe";
  });
  const c = await card();
  assert.deepEqual(
    c.variants.rows.map((r) => r.cells.map((cell) => cell.value)),
    [
      ["S", "MUG-S", "13.00", "3", ""],
      ["M", "MUG-M", "", "0", ""],
    ],
  );
  // The table is announced as one: a caption, column headers, every cell named.
  assert.equal(await page.locator('[data-testid="variant-table"] caption').textContent(), "Variants");
  assert.equal(await page.locator('[data-testid="variant-table"] th[scope="col"]').count(), 6);
  assert.equal(await page.locator('[data-testid="variant-1-sku"]').getAttribute("aria-label"), "SKU (stock code), Variant 2");

  // axe-core on the product step with the card open.
  await page.addScriptTag({ content: axeSource });
  const findings = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`);
  });
  assert.deepEqual(findings, []);

  // The export's Shopify file holds what was typed.
  await openStepOf(page, 3);
  const download = page.waitForEvent("download", { timeout: 120000 });
  await page.locator(".export-area button.primary").click();
  const file = await download;
  const archive = join(session.scratch, file.suggestedFilename());
  await file.saveAs(archive);
  const csv = execFileSync("unzip", ["-p", archive, "Feeds/shopify-products.csv"], { encoding: "utf8" });
  const lines = csv.trimEnd().split("\r\n");
  assert.equal(lines.length, 3, csv);
  assert.match(lines[1], /,MUG-S,4006381333931,Größe,S,,,,,13\.00,,shopify,3,DENY,/);
  assert.match(lines[2], /,MUG-M,4006381333931,,M,,,,,12\.90,,shopify,0,DENY,/);
  const merchant = execFileSync("unzip", ["-p", archive, "Feeds/google-merchant-products.tsv"], { encoding: "utf8" });
  assert.match(merchant, /\t13\.00 EUR\t/);
});

test("a Turkish interface shows the decimal comma and stores the dot; axe-core finds nothing", async () => {
  await page.locator(".hero .primary").click();
  await page.locator(".step-bar").waitFor();
  await openStepOf(page, 1);
  await tabTo('[data-testid="offer-card"] > summary');
  await page.keyboard.press("Enter");
  await tabTo("#offer-price");
  await page.keyboard.type("12,90");
  await until(async () => (await card()).fields[0].value === "12,90");
  // Stored with a dot: a comma stored would not be a decimal text, and the field would say so.
  assert.equal((await card()).fields[0].invalid, false);
  await tabTo("#offer-gtin");
  await page.keyboard.type("96385074");
  await page.locator("#offer-gtin-hint", { hasText: "Kontrol basamağı doğru." }).waitFor();
  // Away from the field, it shows what the core shows: the comma.
  await page.keyboard.press("Tab");
  assert.equal(await page.locator("#offer-price").inputValue(), "12,90");
  assert.equal((await card()).fields[0].value, "12,90");
  await page.addScriptTag({ content: axeSource });
  const findings = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`);
  });
  assert.deepEqual(findings, []);
});

test("Fix on an offer issue opens the closed Offer card and lands on the input", async () => {
  await page.locator(".hero .primary").click();
  await page.locator(".step-bar").waitFor();
  await openStepOf(page, 1);
  await page.locator('[data-testid="offer-card"] > summary').click();
  await page.locator("#offer-gtin").fill("4006381333932");
  await until(async () => (await card()).fields.find((f) => f.key === "gtin").value === "4006381333932");
  await page.locator('[data-testid="offer-card"] > summary').click();

  await openStepOf(page, 3);
  const { issues } = (await coreView(page)).work.preview.scoreCard;
  const at = issues.findIndex((issue) => issue.target?.kind === "offer" && issue.target?.key === "gtin");
  assert.ok(at >= 0, JSON.stringify(issues));
  await page.locator(".issue .fix").nth(at).click();
  await page.waitForFunction(() => document.activeElement?.id === "offer-gtin");
  assert.equal(await page.locator('[data-testid="offer-card"]').evaluate((d) => d.open), true);
  await page.locator('.field[data-offer-field="gtin"].fix-landed').waitFor();
});
