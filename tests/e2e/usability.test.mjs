// The interface for a seller who works in a narrow window, by keyboard or with a screen
// reader: layout at 390, 768 and 1180 pixels, the main flow by keyboard alone, axe-core on
// every screen in both languages, the ways back (undo, version restore, deleted projects),
// the notice of a saved file, the automatic project name and edits that outlive the page.
// Each test has `korvessa serve` on an empty data folder and a browser context of its own,
// and starts on the home screen.

import { after, afterEach, before, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import {
  closeSession,
  coreView,
  launchBrowser,
  layoutSettled,
  openSession,
  openStepOf,
  pace,
  png,
  root,
  until,
} from "./helpers.mjs";

const require = createRequire(join(root, "web", "package.json"));
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

const outDir = process.env.KORVESSA_E2E_OUT || join(root, "build", "e2e");

let browser, session, address, page;

// --- Helpers ---

const view = () => coreView(page);
const openStep = (index) => openStepOf(page, index);

async function goHome() {
  if (await page.locator(".project-row").count()) return;
  const link = page.locator(".top-links .link-button").nth(1);
  if (await link.isVisible()) {
    await link.click();
  } else {
    await page.locator(".menu-button").click();
    await page.locator(".menu .narrow-only button").first().click();
  }
  await page.locator(".project-row").first().waitFor();
}

async function setLanguage(code) {
  const current = await page.getAttribute("html", "lang");
  if ((await view()).lang === code && current === code) return;
  await goHome();
  await page.locator('[data-testid="language"] .dropdown-button').click();
  await page.locator(`[role="option"]`, { hasText: code === "tr" ? "TR Türkçe" : "EN English" }).click();
  await until(async () => (await view()).lang === code);
  await page.waitForFunction((c) => document.querySelector(".hero .primary")?.textContent === (c === "tr" ? "Yeni Proje" : "New Project"), code);
}

// A new project open in the workspace, the interface in English.
async function openNewProject() {
  await setLanguage("en");
  await page.locator(".hero .primary").click();
  await page.locator(".step-bar").waitFor();
}

// Presses Tab until the focused element matches `selector`; the way a keyboard user gets
// there. Fails when it is not reached in `limit` presses.
async function tabTo(selector, limit = 80) {
  for (let i = 0; i < limit; i++) {
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
    await page.keyboard.press("Tab");
  }
  throw new Error(`${selector} not reached by Tab`);
}

function focused() {
  return page.evaluate(() => {
    const el = document.activeElement;
    return el ? `${el.tagName.toLowerCase()}${el.className ? "." + el.className.split(" ").join(".") : ""}` : "";
  });
}

// axe-core's findings of any impact on the page as it stands, with what the page's own
// checks add: its language is the interface's, and it has one level-one heading.
async function axeFindings() {
  if (!(await page.evaluate(() => typeof window.axe !== "undefined"))) {
    await page.addScriptTag({ content: axeSource });
  }
  const { lang } = await view();
  return page.evaluate(async (lang) => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    const found = result.violations.map(
      (v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`,
    );
    if (document.documentElement.lang !== lang) found.push(`page lang "${document.documentElement.lang}", interface ${lang}`);
    const headings = document.querySelectorAll("h1").length;
    if (headings !== 1) found.push(`${headings} level-one headings`);
    return found;
  }, lang);
}

async function horizontalOverflow() {
  return page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
}

// The share of the window's height left for the step between the top bar and the footer.
async function contentShare() {
  return page.evaluate(() => {
    const top = document.querySelector(".top-bar").getBoundingClientRect().height;
    const footer = document.querySelector(".footer").getBoundingClientRect().height;
    return (window.innerHeight - top - footer) / window.innerHeight;
  });
}

// --- Set-up ---

before(async () => {
  mkdirSync(outDir, { recursive: true });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

beforeEach(async () => {
  session = await openSession(browser, { width: 1180, height: 820 });
  ({ address, page } = session);
  page.on("dialog", (dialog) => void dialog.accept());
  await page.goto(address);
  await page.locator(".hero .primary").waitFor();
});

afterEach(async () => {
  await closeSession(session);
  session = undefined;
});

// --- Tests ---

test("the main flow by keyboard alone: new project, platforms, texts, two pictures, export", async () => {
  await setLanguage("en");
  await page.locator("body").focus();
  await tabTo(".hero .primary");
  await page.keyboard.press("Enter");
  await page.locator(".step-bar").waitFor();
  // The new screen's heading has the focus.
  await page.waitForFunction(() => document.activeElement?.matches("[data-screen-heading]"));

  // The platform dropdown by arrow keys: Escape closes it and the focus returns to its button.
  await tabTo('[data-testid="platform"] .dropdown-button');
  await page.keyboard.press("ArrowDown");
  await page.locator('[data-testid="platform"] [role="listbox"]').waitFor();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Escape");
  await page.locator('[data-testid="platform"] [role="listbox"]').waitFor({ state: "detached" });
  assert.equal(await focused(), "button.dropdown-button");

  // Platforms: the Selected scope, then two marketplaces ticked.
  await tabTo('.scope-buttons button:nth-child(3)');
  await page.keyboard.press("Enter");
  await page.locator(".platform-grid .tile").nth(1).waitFor();
  // The grid is one Tab stop, on its first tile; the arrow keys go through its cells.
  await tabTo(".platform-grid .tile-name");
  assert.equal(await page.evaluate(() => document.activeElement.closest(".tile").matches(":first-child")), true);
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector(".platform-grid .tile").classList.contains("active"));
  await page.keyboard.press("ArrowRight");
  assert.equal(await focused(), "button.star");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.querySelectorAll(".platform-grid .tile")[1].classList.contains("active"));
  // Down goes to the name of the tile drawn below, Up back.
  const place = () => page.evaluate(() => {
    const r = document.activeElement.getBoundingClientRect();
    return { cls: document.activeElement.className, top: r.top, left: r.left };
  });
  const second = await place();
  await page.keyboard.press("ArrowDown");
  const below = await place();
  assert.ok(below.top > second.top && Math.abs(below.left - second.left) < 2 && below.cls === "tile-name", JSON.stringify(below));
  await page.keyboard.press("ArrowUp");
  assert.deepEqual(await place(), second);
  // Tab leaves the grid at once; Shift+Tab comes back to the cell last used.
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.closest(".platform-grid") === null), true);
  await page.keyboard.press("Shift+Tab");
  assert.equal(await page.evaluate(() => document.activeElement.closest(".tile")?.matches(":nth-child(2)")), true);
  assert.equal((await view()).work.platform.tiles.filter((t) => t.highlighted).length, 2);

  await tabTo(".footer .primary");
  await page.keyboard.press("Enter");
  await page.locator('[data-step="product"]').waitFor();

  // Product texts: every field is reached by Tab and named by its label.
  await tabTo('[data-testid="field-name"]');
  await page.keyboard.type("Ceramic Mug");
  await tabTo('[data-testid="field-title"]');
  await page.keyboard.type("Handmade ceramic mug, glazed blue, 350 ml");
  // A screen reader hears the field's counter with it.
  const counter = await page.evaluate(() => {
    const ids = document.activeElement.getAttribute("aria-describedby") ?? "";
    return ids.split(" ").map((id) => document.getElementById(id)?.textContent).join(" ");
  });
  assert.match(counter, /^\d+\/\d+$/);
  await tabTo(".footer .primary", 200);
  await page.keyboard.press("Enter");
  await page.locator('[data-step="images"]').waitFor();

  // Pictures: a real button opens the file chooser.
  // Under load a screen's late move of the focus to its heading can swallow the first
  // press: the button is reached by Tab again and pressed again.
  let chooser = null;
  for (let attempt = 0; attempt < 3 && !chooser; attempt++) {
    const waiting = page.waitForEvent("filechooser", { timeout: 10000 }).catch(() => null);
    await tabTo('[data-testid="choose-files"]');
    await page.keyboard.press("Enter");
    chooser = await waiting;
  }
  assert.ok(chooser, "Enter on Choose files opens the file chooser");
  await chooser.setFiles([
    { name: "front.png", mimeType: "image/png", buffer: png(90, 70, [200, 40, 40]) },
    { name: "side.png", mimeType: "image/png", buffer: png(70, 90, [40, 160, 60]) },
  ]);
  await page.locator(".media-card").nth(1).waitFor();
  await tabTo(".footer .primary", 200);
  await page.keyboard.press("Enter");
  await page.locator('[data-step="preview"]').waitFor();

  await tabTo(".export-area button.primary", 200);
  const download = page.waitForEvent("download", { timeout: 120000 });
  await page.keyboard.press("Enter");
  const file = await download;
  assert.match(file.suggestedFilename(), /^ceramic-mug.*\.zip$/);
  // The notice names the file and where it went, in view.
  const notice = page.locator('[data-testid="notice"]');
  await notice.waitFor();
  assert.match(await notice.innerText(), new RegExp(`Your browser is downloading ${file.suggestedFilename().replace(/\./g, "\\.")}`));
  assert.ok(await notice.isVisible());
  const box = await notice.boundingBox();
  assert.ok(box.y >= 0 && box.y + box.height <= 820, `notice at ${box.y}`);
  await page.locator('[data-testid="result-panel"]').waitFor();
  await until(() => page.locator('[data-testid="result-panel"]').evaluate((el) => {
    const r = el.getBoundingClientRect();
    return r.top < window.innerHeight && r.bottom > 0;
  }));
  // Outside the desktop window there is no folder to show.
  assert.equal(await notice.getByRole("button", { name: "Show in folder" }).count(), 0);
  await notice.getByRole("button", { name: "Dismiss" }).click();
  await notice.waitFor({ state: "detached" });
});

test("the project name follows the product name as it is typed", async () => {
  await openNewProject();
  await openStep(1);
  const name = page.locator('[data-testid="field-name"]');
  await name.fill("");
  await until(async () => ["New Project", "Yeni Proje"].includes((await view()).work.projectName));
  await name.click();
  await page.keyboard.type("Ceramic Mug", { delay: 20 });
  await until(async () => (await view()).work.projectName === "Ceramic Mug");
  await goHome();
  assert.equal(await page.locator(".project-row").first().locator("strong").innerText(), "Ceramic Mug");
  await page.locator(".project-open").first().click();
  await page.locator(".step-bar").waitFor();
});

test("the home search finds a project by its product name, and archived ones show on request", async () => {
  for (const product of ["Brass desk lamp", "Ceramic mug"]) {
    await openNewProject();
    await openStep(1);
    const name = page.locator('[data-testid="field-name"]');
    await name.fill(product);
    await until(async () => (await view()).work.projectName === product);
    await goHome();
  }
  const search = page.getByLabel("Search projects");
  const count = page.locator('[data-testid="project-count"]');
  assert.equal(await count.getAttribute("aria-live"), "polite");
  assert.equal(await count.innerText(), "3 project(s)");
  await search.click();
  await page.keyboard.type("BRASS", { delay: 20 });
  await until(async () => (await count.innerText()) === "1 of 3 project(s) found");
  assert.deepEqual(await page.locator(".project-row strong").allInnerTexts(), ["Brass desk lamp"]);
  assert.equal(await search.inputValue(), "BRASS", "the typed text stays as typed");
  await search.fill("no such thing");
  await page.getByText("No project matches the search.").waitFor();
  await search.fill("");
  await until(async () => (await page.locator(".project-row").count()) === 3);

  // Archived, a project leaves the list until asked for.
  const mug = page.locator(".project-row", { hasText: "Ceramic mug" });
  await mug.locator(".row-actions-button").click();
  await page.getByRole("menuitem", { name: "Archive" }).click();
  await until(async () => (await page.locator(".project-row").count()) === 2);
  const archived = page.locator('[data-testid="toggle-archived"]');
  assert.equal(await archived.innerText(), "Show archived (1)");
  await archived.click();
  await page.locator(".project-row", { hasText: "[Archived] Ceramic mug" }).waitFor();
  assert.equal(await archived.getAttribute("aria-pressed"), "true");
  assert.equal(await count.innerText(), "3 project(s)");
  // The search, its count and the switch leave axe-core nothing to find, in either language.
  await search.fill("mug");
  for (const lang of ["en", "tr"]) {
    await setLanguage(lang);
    for (const width of [1180, 390]) {
      await page.setViewportSize({ width, height: 820 });
      assert.deepEqual(await axeFindings(), [], `${lang} ${width}`);
    }
  }
  assert.equal(await page.getByLabel("Projelerde ara").inputValue(), "mug");
  assert.equal(await count.innerText(), "3 projeden 1 tanesi bulundu");
});

test("the workspace menu and dropdowns close with Escape and give the focus back", async () => {
  await openNewProject();
  await page.locator(".menu-button").click();
  await page.locator(".menu").waitFor();
  await page.keyboard.press("Escape");
  await page.locator(".menu").waitFor({ state: "detached" });
  assert.equal(await focused(), "button.menu-button");
  // Escape in the language list inside the menu closes the list only.
  await page.locator(".menu-button").click();
  await page.locator('[data-testid="menu-language"] .dropdown-button').click();
  await page.locator('[data-testid="menu-language"] [role="listbox"]').waitFor();
  await page.keyboard.press("Escape");
  await page.locator('[data-testid="menu-language"] [role="listbox"]').waitFor({ state: "detached" });
  assert.ok(await page.locator(".menu").isVisible());
  await page.keyboard.press("Escape");
  await page.locator(".menu").waitFor({ state: "detached" });
});

test("Undo after a sales-language change brings back the typed text", async () => {
  await openNewProject();
  await openStep(1);
  const title = page.locator('[data-testid="field-title"]');
  await title.fill("Close trial 2 lic");
  await until(async () => (await view()).work.product.fields.find((f) => f.key === "title").value === "Close trial 2 lic");
  // Spanish, chosen with the keyboard.
  await page.locator('[data-testid="sales-language"] .dropdown-button').focus();
  await page.keyboard.press("ArrowDown");
  const list = page.locator('[data-testid="sales-language"] [role="listbox"]');
  await list.waitFor();
  const entries = await list.locator('[role="option"]').allInnerTexts();
  const current = await list.locator('[aria-selected="true"]').innerText();
  const steps = entries.indexOf("Spanish") - entries.indexOf(current);
  for (let i = 0; i < Math.abs(steps); i++) await page.keyboard.press(steps > 0 ? "ArrowDown" : "ArrowUp");
  await page.keyboard.press("Enter");
  await until(async () => (await view()).work.product.salesMenu.value === "es");
  assert.notEqual(await title.inputValue(), "Close trial 2 lic");
  const notice = page.locator('[data-testid="notice"]');
  await notice.waitFor();
  assert.ok(await notice.isVisible());
  await notice.getByRole("button", { name: "Undo" }).click();
  await until(async () => (await title.inputValue()) === "Close trial 2 lic");
  assert.match(await notice.innerText(), /Undone\./);
});

test("Undo after a suggestion brings back the typed title; ticks survive a look at another group", async () => {
  await openNewProject();
  await openStep(1);
  const title = page.locator('[data-testid="field-title"]');
  await title.fill("My own mug title");
  await until(async () => (await view()).work.product.fields.find((f) => f.key === "title").value === "My own mug title");
  await page.getByRole("button", { name: "Suggest: Title" }).click();
  await until(async () => (await title.inputValue()) !== "My own mug title");
  const notice = page.locator('[data-testid="notice"]');
  await notice.getByRole("button", { name: "Undo" }).click();
  await until(async () => (await title.inputValue()) === "My own mug title");

  await openStep(0);
  await page.getByRole("button", { name: "Selected", exact: true }).click();
  await page.locator(".platform-grid").waitFor();
  for (const id of ["etsy", "amazon", "shopify"]) {
    await page.locator(`.tile[data-platform="${id}"] .tile-name`).click();
    await page.locator(`.tile.active[data-platform="${id}"]`).waitFor();
  }
  const ticked = async () => (await view()).work.platform.tiles.filter((t) => t.highlighted).map((t) => t.id);
  // The industry, as the product step shows it.
  const industry = async () => {
    await openStep(1);
    const value = (await view()).work.product.industryMenu.value;
    await openStep(0);
    return value;
  };
  const before = { ticks: await ticked(), industry: await industry() };
  const groupButton = (name) => page.locator(".group-buttons").getByRole("button", { name, exact: true });
  await groupButton("Social media").click();
  await page.locator('.tile[data-platform="facebook"]').waitFor();
  assert.notEqual(await industry(), before.industry);
  await groupButton("Marketplace").click();
  await page.locator('.tile.active[data-platform="shopify"]').waitFor();
  assert.deepEqual({ ticks: await ticked(), industry: await industry() }, before);
});

test("a scope across groups is built by keyboard alone", async () => {
  await openNewProject();
  await tabTo('.scope-buttons button:nth-child(5)');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Across groups");
  await page.keyboard.press("Enter");
  await page.locator('.platform-grid .tile-group[data-group="social"]').waitFor();
  // The grid stays one Tab stop over every group; Home and the arrow keys reach any tile.
  await tabTo(".platform-grid .tile-name");
  const tick = async (id) => {
    await page.keyboard.press("Home");
    const steps = await page.evaluate((id) => {
      const cells = Array.from(document.querySelectorAll(".platform-grid button:not([disabled])"));
      return cells.indexOf(document.querySelector(`.tile[data-platform="${id}"] .tile-name`));
    }, id);
    for (let i = 0; i < steps; i++) await page.keyboard.press("ArrowRight");
    assert.equal(await page.evaluate(() => document.activeElement.closest(".tile").dataset.platform), id);
    await page.keyboard.press("Enter");
    await page.locator(`.tile.active[data-platform="${id}"]`).waitFor();
  };
  for (const id of ["pinterest", "etsy", "instagram", "shopify"]) await tick(id);
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.closest(".platform-grid") === null), true);

  const { platform } = (await view()).work;
  assert.equal(platform.selectedLine, "Platforms to prepare: Etsy • Instagram • Pinterest • Shopify");
  // The platform in focus may be any group's.
  assert.equal(platform.platformMenu.entries.length, 36);
  assert.deepEqual(platform.tileGroups.map((g) => g.heading),
    ["Marketplace • 2 ticked", "Social media • 2 ticked", "Software / App • 0 ticked", "Website • 0 ticked"]);
  assert.deepEqual(await axeFindings(), []);
});

test("a version from the history is shown and restored", async () => {
  await openNewProject();
  await openStep(1);
  const title = page.locator('[data-testid="field-title"]');
  await title.fill("Version one");
  await page.locator(".top-bar .action-area button", { hasText: "Save" }).click();
  await until(async () => (await view()).work.product.fields.find((f) => f.key === "title").value === "Version one");
  await title.fill("Version two");
  await until(async () => (await view()).work.product.fields.find((f) => f.key === "title").value === "Version two");
  await openStep(3);
  const manual = page.locator(".history-entry", { hasText: "Manual save" }).first();
  await manual.getByRole("button", { name: /^Show texts/ }).click();
  await manual.locator(".version-texts").waitFor();
  assert.match(await manual.locator(".version-texts").innerText(), /Version one/);
  await manual.getByRole("button", { name: /^Restore/ }).click();
  await until(async () => (await view()).work.preview.listing.title === "Version one");
  // The restore itself can be undone.
  await page.locator('[data-testid="notice"]').getByRole("button", { name: "Undo" }).click();
  await until(async () => (await view()).work.preview.listing.title === "Version two");
});

test("delete asks first, and a deleted project comes back from Recently deleted", async () => {
  await openNewProject();
  await goHome();
  const rows = page.locator(".project-row");
  const count = await rows.count();
  const name = await rows.first().locator("strong").innerText();
  await rows.first().locator(".row-actions-button").click();
  await page.getByRole("menuitem", { name: "Delete" }).click();
  const dialog = page.getByRole("alertdialog");
  await dialog.waitFor();
  assert.match(await dialog.innerText(), new RegExp(`Delete "${name}"`));
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  assert.equal(await rows.count(), count);

  await rows.first().locator(".row-actions-button").focus();
  await page.keyboard.press("Enter");
  await page.getByRole("menuitem").first().waitFor();
  await page.keyboard.press("End");
  await page.keyboard.press("Enter");
  await dialog.waitFor();
  await dialog.getByRole("button", { name: "Delete" }).click();
  await until(async () => (await page.locator(".project-row:not(.deleted-row)").count()) === count - 1);
  const deleted = page.locator(".deleted-row", { hasText: name });
  await deleted.waitFor();
  await deleted.getByRole("button", { name: "Restore" }).click();
  await until(async () => (await page.locator(".project-row:not(.deleted-row)").count()) === count);
  await page.locator(".deleted-row").waitFor({ state: "detached" });
});

test("what is typed reaches the store when the page is reloaded at once", async () => {
  await setLanguage("en");
  await page.locator(".project-open").first().click();
  await openStep(1);
  for (let trial = 1; trial <= 3; trial++) {
    const text = `Close trial ${trial} licence for the whole team`;
    await page.locator('[data-testid="field-license"]').waitFor();
    // The core answers the first keystroke late, as a busy machine does: the others still
    // wait behind it when the page goes.
    let calls = 0;
    await page.route("**/api/action", async (route) => {
      if (calls++ === 0) await pace(1500);
      await route.continue().catch(() => {});
    });
    // Keystrokes faster than the core answers, and the reload in the same moment: most of
    // them are still on their way when the page goes.
    await page.evaluate(async (typed) => {
      const input = document.querySelector('[data-testid="field-license"]');
      const key = (i) => {
        input.value = typed.slice(0, i);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      };
      input.focus();
      key(1);
      await new Promise((resolve) => setTimeout(resolve, 100));
      for (let i = 2; i <= typed.length; i++) key(i);
      location.reload();
    }, text);
    await page.waitForLoadState("load");
    await page.unroute("**/api/action");
    await until(async () => {
      const work = (await view().catch(() => null))?.work;
      return work?.product?.fields.find((f) => f.key === "license").value === text;
    }, 10000);
  }
});

// Every screen, as a list of ways to reach it from the workspace.
const screens = [
  { name: "home", open: goHome },
  { name: "step1", open: () => openWork(0) },
  { name: "step2", open: () => openWork(1) },
  { name: "step3", open: () => openWork(2) },
  { name: "step4", open: () => openWork(3) },
];

async function openWork(step) {
  if (!(await page.locator(".step-bar").count())) {
    await page.locator(".project-open").first().click();
    await page.locator(".step-bar").waitFor();
  }
  await openStep(step);
  await page.locator(".step-panel .panel").waitFor();
}

test("layout: no sideways scrolling or overlaps at 390, 768 and 1180; at 390 x 640 the step keeps 60 %", async () => {
  await setLanguage("en");
  for (const [width, height] of [[390, 640], [768, 900], [1180, 820]]) {
    await page.setViewportSize({ width, height });
    for (const screen of screens) {
      await screen.open();
      await layoutSettled(page);
      const overflow = await horizontalOverflow();
      assert.ok(overflow <= 0, `${screen.name} at ${width}: ${overflow} px sideways`);
      if (width === 390 && screen.name !== "home") {
        const share = await contentShare();
        assert.ok(share >= 0.6, `${screen.name} at 390 x 640 leaves ${Math.round(share * 100)} % for the step`);
      }
    }
  }
  // Nothing lies over what it sits beside: a closed card keeps its height beside an open
  // one, a field button brought into view by the keyboard is not under the fixed footer, and
  // the spelling switch ends above the export button.
  for (const width of [390, 768, 1180]) {
    await page.setViewportSize({ width, height: 900 });
    await openWork(1);
    await page.evaluate(() => (document.querySelector(".provider-card").open = true));
    const [open, closed] = await page.evaluate(() =>
      [".provider-card", ".quality-card"].map((c) => document.querySelector(c).getBoundingClientRect().height));
    assert.ok(closed < open / 2, `closed card ${closed} px beside an open one of ${open} px at ${width}`);
    const covered = await page.evaluate(() =>
      [...document.querySelectorAll('[data-step="product"] > .form .field-tools button:not([disabled])')]
        .filter((button) => {
          button.focus();
          const r = button.getBoundingClientRect();
          return !button.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
        })
        .map((button) => button.getAttribute("aria-label")));
    assert.deepEqual(covered, [], `covered at ${width}`);
    await openWork(3);
    const [switchBottom, buttonTop] = await page.evaluate(() => [
      document.querySelector(".export-area .switch").getBoundingClientRect().bottom,
      document.querySelector(".export-area > button.primary").getBoundingClientRect().top,
    ]);
    assert.ok(switchBottom <= buttonTop, `switch ends at ${switchBottom}, export button starts at ${buttonTop} (${width})`);
  }
  // The language list of the home screen opens inside the window.
  await page.setViewportSize({ width: 390, height: 640 });
  await goHome();
  await page.locator('[data-testid="language"] .dropdown-button').click();
  const list = await page.locator('[data-testid="language"] [role="listbox"]').boundingBox();
  assert.ok(list.x >= 0 && list.x + list.width <= 390, `list from ${list.x} to ${list.x + list.width}`);
  assert.ok((await horizontalOverflow()) <= 0);
  await page.keyboard.press("Escape");
});

test("axe-core finds nothing on any screen, in both languages, at 1180 and 390, menus and lists open", async () => {
  const findings = [];
  for (const lang of ["tr", "en"]) {
    await page.setViewportSize({ width: 1180, height: 820 });
    await setLanguage(lang);
    for (const [width, height] of [[1180, 820], [390, 640]]) {
      await page.setViewportSize({ width, height });
      for (const screen of screens) {
        await screen.open();
        // Open what a user opens: the cards of the product step, the tree of the last step.
        await page.evaluate(() => document.querySelectorAll("details").forEach((d) => (d.open = true)));
        for (const found of await axeFindings()) findings.push(`${lang} ${width} ${screen.name}: ${found}`);
        await page.screenshot({ path: join(outDir, `use-${lang}-${width}x${height}-${screen.name}.png`) });
      }
      // An open dropdown and the open menu.
      await openWork(1);
      await page.locator('[data-testid="industry"] .dropdown-button').click();
      for (const found of await axeFindings()) findings.push(`${lang} ${width} industry list: ${found}`);
      await page.keyboard.press("Escape");
      await page.locator('[data-testid="sales-language"] .dropdown-button').click();
      await page.locator('[data-testid="sales-language"] [role="listbox"]').waitFor();
      for (const found of await axeFindings()) findings.push(`${lang} ${width} sales-language list: ${found}`);
      await page.keyboard.press("Escape");
      await page.locator(".menu-button").click();
      await page.locator(".menu").waitFor();
      for (const found of await axeFindings()) findings.push(`${lang} ${width} menu: ${found}`);
      await page.screenshot({ path: join(outDir, `use-${lang}-${width}x${height}-menu.png`) });
      await page.keyboard.press("Escape");
      // The home screen's row menu and language list.
      await goHome();
      await page.locator(".row-actions-button").first().click();
      await page.locator('.row-actions [role="menuitem"]').first().waitFor();
      for (const found of await axeFindings()) findings.push(`${lang} ${width} row menu: ${found}`);
      // The delete question, answered No.
      await page.getByRole("menuitem", { name: lang === "tr" ? "Sil" : "Delete" }).click();
      await page.getByRole("alertdialog").waitFor();
      for (const found of await axeFindings()) findings.push(`${lang} ${width} delete question: ${found}`);
      await page.keyboard.press("Escape");
      await page.getByRole("alertdialog").waitFor({ state: "detached" });
      await page.locator('[data-testid="language"] .dropdown-button').click();
      await page.locator('[data-testid="language"] [role="listbox"]').waitFor();
      for (const found of await axeFindings()) findings.push(`${lang} ${width} language list: ${found}`);
      await page.keyboard.press("Escape");
    }
  }
  assert.deepEqual(findings, []);
});

// A picture still loading stands as its text, and a decorative one (no text) stays hidden, as
// the picture itself will: the last step's preview and thumbnails have no text.
test("pictures still loading leave axe-core nothing to find", async () => {
  await page.setViewportSize({ width: 1180, height: 820 });
  await goHome();
  await page.locator(".hero .primary").click();
  await openStep(2);
  await page.locator('[data-testid="media-input"]').setInputFiles([
    { name: "held.png", mimeType: "image/png", buffer: png(60, 40, [30, 90, 200]) },
  ]);
  await page.locator(".media-card").first().waitFor();
  let release = () => {};
  const held = new Promise((resolve) => (release = resolve));
  await page.route("**/api/image/**", async (route) => {
    await held;
    await route.continue().catch(() => {});
  });
  try {
    // A fresh page holds no picture yet: every one is loading.
    await page.reload();
    await page.locator(".step-bar").waitFor();
    await openStep(3);
    await page.locator(".media-loading").first().waitFor({ state: "attached" });
    assert.deepEqual(await axeFindings(), []);
  } finally {
    release();
    await page.unroute("**/api/image/**");
  }
});

test("the quality badge and the demo's industry speak the interface language", async () => {
  await page.setViewportSize({ width: 1180, height: 820 });
  await setLanguage("tr");
  await goHome();
  await page.locator(".project-row", { hasText: "Demo" }).locator(".project-open").click();
  await openStep(1);
  const model = (await view()).work.product;
  assert.ok(["İyi", "Gözden geçir", "Uyarı"].includes(model.qualityCard.badges[0]), model.qualityCard.badges[0]);
  assert.notEqual(await page.locator('[data-testid="industry"] .dropdown-button').innerText(), "digital-product ▾");
  assert.ok(model.industryMenu.entries.some((e) => e.id === model.industryMenu.value), model.industryMenu.value);
});
