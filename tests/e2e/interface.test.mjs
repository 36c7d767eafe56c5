// The interface as a new user meets it: `korvessa serve` on an empty data folder, driven in
// headless chromium. Each test has a server, a data folder and a browser context of its own,
// and brings the page where it starts itself.

import { after, afterEach, before, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import {
  closeSession,
  coreView,
  launchBrowser,
  openSession,
  openStepOf,
  png,
  root,
  until,
} from "./helpers.mjs";

const outDir = process.env.KORVESSA_E2E_OUT || join(root, "build", "e2e");

let browser, session, scratch, address, context, page;

// --- Helpers ---

const view = () => coreView(page);
const openStep = (index) => openStepOf(page, index);

async function openMenu() {
  if (!(await page.locator(".menu").isVisible())) await page.getByRole("button", { name: "Menu" }).click();
  await page.locator(".menu").waitFor();
}

// The home screen, in `lang` when given, else as a first start shows it.
async function openHome(lang) {
  const url = new URL(address);
  if (lang) url.search = `?lang=${lang}`;
  await page.goto(url.href);
  await page.locator(".hero .primary").waitFor();
}

// A new project open in the workspace, the interface in English.
async function openNewProject() {
  await openHome("en");
  await page.getByRole("button", { name: "New Project" }).click();
  await page.locator(".step-bar").waitFor();
}

const pictures = [
  { name: "front.png", mimeType: "image/png", buffer: png(80, 60, [200, 40, 40]) },
  { name: "side.png", mimeType: "image/png", buffer: png(60, 80, [40, 160, 60]) },
];

// The two small pictures, added on the images step.
async function addPictures() {
  await openStep(2);
  await page.locator('[data-testid="media-input"]').setInputFiles(pictures);
  await page.locator(".media-card").nth(1).waitFor();
}

// Exports the open project from the last step; resolves with the download, saved in the
// test's folder as `path`.
async function exportPack() {
  await openStep(3);
  const download = page.waitForEvent("download", { timeout: 120000 });
  await page.locator(".export-area button.primary").click();
  const file = await download;
  const path = join(scratch, file.suggestedFilename());
  await file.saveAs(path);
  return { file, path };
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
  session = await openSession(browser, { width: 1280, height: 900 });
  ({ scratch, address, context, page } = session);
});

afterEach(async () => {
  await closeSession(session);
  session = undefined;
});

// --- The walk through ---

test("first start is Turkish and lists the demo project", async () => {
  await page.goto(address);
  await page.getByRole("button", { name: "Yeni Proje" }).waitFor();
  assert.equal(await page.title(), "Korvessa® Zidazir");
  assert.equal(await page.getAttribute("html", "lang"), "tr");
  await page.getByText("Son Projeler").waitFor();
  const rows = page.locator(".project-row");
  assert.equal(await rows.count(), 1);
  assert.match(await rows.first().innerText(), /Korvessa Zidazir Demo Paketi/);
  // The token left the address bar, and no cookie carries it to other local servers.
  assert.equal(new URL(page.url()).hash, "");
  assert.deepEqual(await context.cookies(), []);
});

test("an API call with the browser's credentials but without the token is refused", async () => {
  await openHome();
  const port = new URL(address).port;
  const answer = await page.evaluate(async (p) => {
    const response = await fetch(`http://127.0.0.1:${p}/api/view`, { credentials: "include" });
    return response.status;
  }, port);
  assert.equal(answer, 403);
});

test("switching to English changes every text and is remembered", async () => {
  await openHome();
  await page.locator('[data-testid="language"] .dropdown-button').click();
  await page.getByRole("option", { name: "EN English" }).click();
  await page.getByRole("button", { name: "New Project" }).waitFor();
  await page.getByText("Recent Projects").waitFor();
  assert.match(await page.locator(".project-row").first().innerText(), /Korvessa Zidazir Demo Pack/);
  // Escape closes an open dropdown.
  await page.locator('[data-testid="language"] .dropdown-button').click();
  await page.keyboard.press("Escape");
  assert.equal(await page.getByRole("listbox").count(), 0);
  await page.reload();
  await page.getByRole("button", { name: "New Project" }).waitFor();
});

test("the row-actions menu stays on screen", async () => {
  await openHome("en");
  await page.setViewportSize({ width: 420, height: 700 });
  await page.locator(".row-actions-button").first().click();
  const box = await page.locator(".row-menu").boundingBox();
  assert.ok(box.x >= 10 && box.x <= 420 - 200, `menu left ${box.x}`);
  assert.ok(box.y >= 10 && box.y <= 700 - 160, `menu top ${box.y}`);
  await page.mouse.click(5, 690);
  assert.equal(await page.locator(".row-menu").count(), 0);
  await page.setViewportSize({ width: 1280, height: 900 });
});

test("a double tap on New Project makes one project", async () => {
  await openHome("en");
  await page.getByRole("button", { name: "New Project" }).dblclick();
  await page.locator(".step-bar").waitFor();
  await page.getByRole("button", { name: "← Recent Projects" }).click();
  await page.locator(".project-row").nth(1).waitFor();
  assert.equal(await page.locator(".project-row").count(), 2);
  await page.locator(".project-open").first().click();
  await page.locator(".step-bar").waitFor();
});

test("fast typing into the title loses no character and keeps the caret", async () => {
  await openNewProject();
  await openStep(1);
  const title = page.locator('[data-testid="field-title"]');
  await title.fill("");
  const text = "Handmade ceramic mug, glazed blue — dishwasher safe 350 ml çay";
  await title.click();
  await page.keyboard.type(text, { delay: 0 });
  assert.equal(await title.inputValue(), text);
  // Typing in the middle keeps the caret where the user put it.
  await page.keyboard.press("Home");
  for (let i = 0; i < 8; i++) await page.keyboard.press("ArrowRight");
  await page.keyboard.type("XYZ", { delay: 0 });
  const expected = text.slice(0, 8) + "XYZ" + text.slice(8);
  assert.equal(await title.inputValue(), expected);
  assert.equal(await title.evaluate((el) => el.selectionStart), 11);
  // Every keystroke reaches the core: once it has stored them, a fresh page shows the whole text.
  await until(async () => {
    const v = await view();
    return v.work.product.fields.find((x) => x.key === "title").value === expected;
  });
  await page.reload();
  await page.locator('[data-testid="field-title"]').waitFor();
  assert.equal(await page.locator('[data-testid="field-title"]').inputValue(), expected);
});

test("a locked field shows its value read-only and hides Suggest", async () => {
  await openNewProject();
  await openStep(1);
  const field = page.locator('[data-field="title"]');
  await field.getByRole("button", { name: "Lock" }).click();
  await field.getByRole("button", { name: "Unlock" }).waitFor();
  assert.equal(await field.locator("input").count(), 0);
  assert.equal(await field.getByRole("button", { name: "Suggest" }).count(), 0);
  await field.getByRole("button", { name: "Unlock" }).click();
  await field.locator("input").waitFor();
});

test("group, scope and platforms", async () => {
  await openNewProject();
  await openStep(0);
  const groups = page.locator(".group-buttons .choice");
  await groups.nth(1).click();
  await page.waitForFunction(() => document.querySelectorAll(".group-buttons .choice")[1].classList.contains("active"));
  await page.getByRole("button", { name: "Selected", exact: true }).click();
  await page.locator(".platform-grid .tile").first().waitFor();
  const tiles = page.locator(".platform-grid .tile");
  const first = await tiles.nth(0).locator(".tile-name").innerText();
  const second = await tiles.nth(1).locator(".tile-name").innerText();
  await tiles.nth(0).locator(".tile-name").click();
  await page.waitForFunction(() => document.querySelectorAll(".platform-grid .tile")[0].classList.contains("active"));
  await tiles.nth(1).locator(".tile-name").click();
  await page.waitForFunction(() => document.querySelectorAll(".platform-grid .tile")[1].classList.contains("active"));
  const line = await page.locator('[data-testid="selected-platforms"]').innerText();
  assert.ok(line.includes(first) && line.includes(second), line);
  // All scope: every tile lit, names not pressable.
  await page.getByRole("button", { name: "All", exact: true }).click();
  await page.waitForFunction(() => [...document.querySelectorAll(".platform-grid .tile")].every((t) => t.classList.contains("active")));
  assert.ok(await tiles.nth(0).locator(".tile-name").isDisabled());
  // Back to the marketplace group for the image slots.
  await groups.nth(0).click();
  await page.waitForFunction(() => document.querySelectorAll(".group-buttons .choice")[0].classList.contains("active"));
});

test("adding images and toggling roles", async () => {
  await openNewProject();
  await addPictures();
  assert.match(await page.locator('[data-testid="media-count"]').innerText(), /^2 files selected$/);
  // The pictures come from the host (fetched with the token), not from inlined data.
  await page.locator(".media-card img").first().waitFor();
  const src = await page.locator(".media-card img").first().getAttribute("src");
  assert.match(src, /^blob:http:\/\/127\.0\.0\.1:\d+\//);
  await page.waitForFunction(() => {
    const img = document.querySelector(".media-card img");
    return img && img.complete && img.naturalWidth > 0;
  });
  const picture = await view().then((v) => v.work.images.items[0].url);
  assert.match(picture, /^\/api\/image\//);
  const second = page.locator(".media-card").nth(1);
  const role = second.locator(".role").filter({ hasNot: page.locator(".active") }).last();
  const roleName = await role.getAttribute("data-role");
  const before = await role.getAttribute("aria-pressed");
  await role.click();
  await page.waitForFunction(
    ([r, b]) => document.querySelectorAll(".media-card")[1].querySelector(`.role[data-role="${r}"]`).getAttribute("aria-pressed") !== b,
    [roleName, before],
  );
});

test("Fix lands on the field or the picture role its issue is about", async () => {
  await openNewProject();
  // Two pictures: the first takes Etsy's cover; taken off again, the cover is missing.
  await addPictures();
  const cover = page.locator('.media-card .role[data-role="cover"]');
  await cover.first().click();
  await page.waitForFunction(() => document.querySelector('.media-card .role[data-role="cover"]').getAttribute("aria-pressed") === "false");
  await openStep(3);
  const fixOf = async (code) => {
    const { issues } = (await view()).work.preview.scoreCard;
    const at = issues.findIndex((issue) => issue.target?.kind === code.kind && issue.target?.key === code.key);
    assert.ok(at >= 0, JSON.stringify(issues));
    return page.locator(".issue .fix").nth(at);
  };
  await (await fixOf({ kind: "field", key: "title" })).click();
  await page.waitForFunction(() => document.activeElement?.matches('[data-testid="field-title"]'));
  await page.locator('.field[data-field="title"].fix-landed').waitFor();

  await openStep(3);
  await (await fixOf({ kind: "role", key: "cover" })).click();
  await page.waitForFunction(() => document.activeElement?.matches('.media-card .role[data-role="cover"]'));
  assert.equal(await page.evaluate(() => document.activeElement.closest(".media-card") === document.querySelector(".media-card")), true);
  await page.locator('.role[data-role="cover"].fix-landed').waitFor();
});

test("export gives the archive as a download and shows the result panel", async () => {
  await openNewProject();
  await addPictures();
  const { file, path: exportedArchive } = await exportPack();
  assert.match(file.suggestedFilename(), /\.zip$/);
  await page.locator('[data-testid="result-panel"]').waitFor();
  assert.equal(await page.locator('[data-testid="result-file"]').innerText(), file.suggestedFilename());
  assert.match(await page.locator('[data-testid="message"]').innerText(), /^Package prepared: /);
  const listing = execFileSync("unzip", ["-Z1", exportedArchive], { encoding: "utf8" }).split("\n");
  assert.ok(listing.some((name) => name.endsWith(".kpublish")), "archive holds the project file");
  assert.ok(listing.some((name) => /\.(jpg|png)$/.test(name)), "archive holds fitted pictures");
  // The export history lists it.
  await page.locator(".export-row").first().waitFor();
});

test("edits land while an intake and an export run, and the export's bar rises", async () => {
  await openNewProject();
  await addPictures();
  // Every percentage the long-work bars show, in order, by kind of work.
  await page.evaluate(() => {
    window.seenProgress = { export: [], intake: [] };
    const look = () => {
      for (const bar of document.querySelectorAll('.long-work [role="progressbar"]')) {
        const list = window.seenProgress[bar.closest(".long-work-item").dataset.kind];
        const value = Number(bar.getAttribute("aria-valuenow"));
        if (list && list[list.length - 1] !== value) list.push(value);
      }
    };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, attributes: true });
  });
  // A heavier export: every platform of the group, with three large pictures more.
  await openStep(0);
  await page.getByRole("button", { name: "All", exact: true }).click();
  await page.waitForFunction(() => [...document.querySelectorAll(".platform-grid .tile")].every((t) => t.classList.contains("active")));
  await openStep(2);
  const large = [0, 1, 2].map((i) => ({
    name: `large-${i}.png`,
    mimeType: "image/png",
    buffer: png(2400, 1800, [40 + 70 * i, 120, 200 - 60 * i]),
  }));
  await page.locator('[data-testid="media-input"]').setInputFiles(large);
  // The product step takes text while the pictures are read.
  await openStep(1);
  const summary = page.locator('[data-testid="field-summary"]');
  await summary.fill("Typed while pictures were being added");
  await openStep(2);
  await until(async () => (await page.locator(".media-card").count()) === 5);

  await openStep(3);
  const download = page.waitForEvent("download", { timeout: 120000 });
  const exportStarted = Date.now();
  await page.locator(".export-area button.primary").click();
  await page.locator('[data-testid="export-progress"]').waitFor();
  // While the export runs: another step, a text, and back.
  await openStep(1);
  await page.locator('[data-testid="field-title"]').fill("Typed while the pack was being prepared");
  await openStep(3);
  const file = await download;
  const exportTook = Date.now() - exportStarted;
  assert.match(file.suggestedFilename(), /\.zip$/);
  await until(async () => (await page.locator('[data-testid="long-work"]').count()) === 0);

  await openStep(1);
  const fields = (await view()).work.product.fields;
  assert.equal(fields.find((f) => f.key === "summary").value, "Typed while pictures were being added");
  assert.equal(fields.find((f) => f.key === "title").value, "Typed while the pack was being prepared");
  const seen = await page.evaluate(() => window.seenProgress.export);
  // The page looks four times a second: an export done sooner than a few looks (a fast
  // machine) may show one value only; one that lasts shows its bar rising.
  if (exportTook > 1500) assert.ok(seen.length >= 2, `export progress seen in ${exportTook} ms: ${seen}`);
  assert.ok(seen.every((value, i) => i === 0 || value >= seen[i - 1]), `export progress seen: ${seen}`);
});

test("a pack whose tab closed during its export waits for the next tab, and arrives whole", async () => {
  await openNewProject();
  await addPictures();
  // The browser downloads it: the notice says so, not that the program saved it.
  const { file: first } = await exportPack();
  const notice = page.locator('[data-testid="notice"]');
  assert.match(await notice.innerText(), new RegExp(`Your browser is downloading ${first.suggestedFilename().replace(/\./g, "\\.")}`));
  assert.doesNotMatch(await page.locator('[data-testid="result-panel"]').innerText(), /Downloads folder/);

  // A longer export (every platform of the group, large pictures), its tab closed at once.
  await openStep(0);
  await page.getByRole("button", { name: "All", exact: true }).click();
  await page.waitForFunction(() => [...document.querySelectorAll(".platform-grid .tile")].every((t) => t.classList.contains("active")));
  await openStep(2);
  await page.locator('[data-testid="media-input"]').setInputFiles([0, 1, 2].map((i) => ({
    name: `large-${i}.png`, mimeType: "image/png", buffer: png(2400, 1800, [40 + 70 * i, 120, 200 - 60 * i]),
  })));
  await until(async () => (await page.locator(".media-card").count()) === 5);
  await openStep(3);
  const token = /token=([0-9a-f]+)/.exec(address)[1];
  const origin = new URL(address).origin;
  await page.locator(".export-area button.primary").click();
  await page.close({ runBeforeUnload: false });

  // No page is open while it finishes; the pack waits in the host's work folder.
  await until(async () => {
    const progress = await fetch(`${origin}/api/progress`, { headers: { "X-Korvessa-Token": token } }).then((r) => r.json());
    return progress.longWork.length === 0;
  }, 120000);
  const workDir = join(scratch, "data", ".korvessa-work");
  const waiting = readdirSync(workDir).filter((name) => name.endsWith(".zip"));
  assert.equal(waiting.length, 1, `in the work folder: ${waiting}`);
  const built = readFileSync(join(workDir, waiting[0]));

  // A new tab offers it, and its download is the pack the export built, byte for byte.
  page = await context.newPage();
  await page.goto(address.replace("/#", "/?lang=en#"));
  const offer = page.locator('[data-testid="waiting-pack"]');
  await offer.waitFor();
  assert.match(await offer.innerText(), /^Your pack \S+\.zip is ready —\s*Download$/);
  assert.equal(await page.locator('[data-testid="notice"]').count(), 0, "nothing is downloading it yet");
  const download = page.waitForEvent("download");
  await offer.getByRole("link", { name: "Download" }).click();
  const file = await download;
  const path = join(scratch, "again-" + file.suggestedFilename());
  await file.saveAs(path);
  assert.ok(readFileSync(path).equals(built), "the delivered pack equals the built one");
  const listing = execFileSync("unzip", ["-Z1", path], { encoding: "utf8" });
  assert.match(listing, /\.kpublish/);

  // Downloaded once: no page offers it again.
  await until(async () => (await view()).waitingPack === null, 10000);
  await page.reload();
  await page.locator(".step-bar").waitFor();
  assert.equal(await offer.count(), 0);
});

test("import of a project file opens it; a broken file gives the alert", async () => {
  await openNewProject();
  await addPictures();
  const { path: exportedArchive } = await exportPack();
  const entries = execFileSync("unzip", ["-Z1", exportedArchive], { encoding: "utf8" }).split("\n");
  const projectEntry = entries.find((name) => name.endsWith(".kpublish"));
  const projectFile = execFileSync("unzip", ["-p", exportedArchive, projectEntry]);
  const before = await view();
  await openMenu();
  await page.locator('[data-testid="import-input"]').setInputFiles({
    name: "mug.kpublish", mimeType: "application/json", buffer: projectFile,
  });
  // The imported project is a new project, open in the workspace.
  await until(async () => {
    const work = (await view()).work;
    return work && work.projectId !== before.work.projectId;
  });
  await page.getByRole("button", { name: "← Recent Projects" }).click();
  await page.locator(".project-row").nth(2).waitFor();
  assert.equal(await page.locator(".project-row").count(), 3);
  await page.locator(".project-open").first().click();
  await page.locator(".step-bar").waitFor();

  const message = new Promise((resolve) => page.once("dialog", async (d) => { resolve(d.message()); await d.accept(); }));
  await openMenu();
  await page.locator('[data-testid="import-input"]').setInputFiles({
    name: "broken.kpublish", mimeType: "application/json", buffer: Buffer.from("{not json"),
  });
  assert.equal(await message, "Proje dosyası okunamadı.");
});

test("backup downloads every project, and the menu stays open", async () => {
  await openNewProject();
  await openMenu();
  const download = page.waitForEvent("download");
  await page.locator('[data-menu="backup"]').click();
  const file = await download;
  assert.equal(file.suggestedFilename(), "korvessa-publish-backup.ppb");
  const path = join(scratch, "backup.ppb");
  await file.saveAs(path);
  const backup = JSON.parse(readFileSync(path, "utf8"));
  assert.ok(JSON.stringify(backup).includes("korvessa-publish-demo-project"));
  assert.ok(await page.locator(".menu").isVisible());
  // A press outside the action area closes it.
  await page.locator(".step-panel").click({ position: { x: 5, y: 5 } });
  await page.locator(".menu").waitFor({ state: "detached" });
});

test("the HTML preview opens in a new window", async () => {
  await openNewProject();
  await openStep(3);
  const popup = context.waitForEvent("page");
  await page.getByRole("button", { name: "Prepare HTML preview" }).first().click();
  const preview = await popup;
  await preview.waitForURL(/\/api\/document\//);
  await preview.waitForLoadState();
  const html = await preview.content();
  assert.match(html, /Korvessa Zidazir Preview/);
  assert.equal(await preview.evaluate(() => window.opener), null);
  await preview.close();
});

test("the workspace fits a 390-pixel-wide window", async () => {
  await openNewProject();
  await page.setViewportSize({ width: 390, height: 844 });
  for (const step of [0, 1, 2, 3]) {
    await openStep(step);
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 390, `step ${step + 1} is ${width} pixels wide`);
    await page.screenshot({ path: join(outDir, `workspace-390-step${step + 1}.png`), fullPage: true });
  }
  // A narrow top bar is one row: the way back to the list is in the menu.
  await page.getByRole("button", { name: "Menu" }).click();
  await page.getByRole("button", { name: "← Recent Projects" }).click();
  await page.locator(".project-row").first().waitFor();
  await page.screenshot({ path: join(outDir, "home-390.png"), fullPage: true });
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `home is ${width} pixels wide`);
});
