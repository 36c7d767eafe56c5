// Whether what the page says about the user's typing is true: an edit counts as saved once
// the core has answered it, typing survives a host that stops and comes back, two tabs on one
// host show one project, and an address without its token explains itself.

import { after, afterEach, before, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  binary,
  closeSession,
  coreView,
  launchBrowser,
  openSession,
  openStepOf,
  startServer,
  until,
} from "./helpers.mjs";

let browser, session, page;

// The title the core holds, as `p` reads it; undefined while it holds no product step.
const storedTitle = (p) =>
  coreView(p).then(
    (view) => view.work?.product?.fields.find((field) => field.key === "title").value,
    () => undefined,
  );
const saveLine = (p) => p.locator('[data-testid="save-status"]');

// A new project on its product step, the interface in English.
async function openProductStep(p, address) {
  const url = new URL(address);
  url.search = "?lang=en";
  await p.goto(url.href);
  await p.getByRole("button", { name: "New Project" }).click();
  await p.locator(".step-bar").waitFor();
  await openStepOf(p, 1);
}

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

beforeEach(async () => {
  session = await openSession(browser, { width: 1180, height: 900 });
  page = session.page;
});

afterEach(async () => {
  await closeSession(session);
  session = undefined;
});

test("typing while the host is away is kept, said so, and reaches the host that comes back", async () => {
  await openProductStep(page, session.address);
  const title = page.locator('[data-testid="field-title"]');
  await title.click();
  await page.keyboard.type("Blue mug", { delay: 0 });
  await until(
    async () =>
      (await storedTitle(page)) === "Blue mug" &&
      (await saveLine(page).getAttribute("data-status")) === "saved",
  );

  // The host goes as a crash or a closed terminal would take it.
  const ended = new Promise((resolve) => session.server.once("exit", resolve));
  session.server.kill("SIGKILL");
  await ended;
  await page.keyboard.type(", glazed", { delay: 20 });
  await until(async () => (await saveLine(page).getAttribute("data-status")) === "noAnswer", 3000);
  assert.match(
    await saveLine(page).innerText(),
    /Not saved: the program is not answering\. Your typing is kept and will be sent when it answers\./,
  );
  const kept = await page.evaluate(() => sessionStorage.getItem("korvessa.unsent"));
  assert.match(kept, /Blue mug, glazed/);

  // Leaving now asks first.
  const asked = new Promise((resolve) =>
    page.once("dialog", (dialog) => {
      resolve(dialog.type());
      void dialog.dismiss().catch(() => {});
    }),
  );
  await page.close({ runBeforeUnload: true });
  assert.equal(await asked, "beforeunload");
  assert.equal(page.isClosed(), false);

  // The program comes back on the same folder and port, as another run with another token:
  // the tab says how to reopen it, then sends the kept text once its new address is opened.
  const port = Number(new URL(session.address).port);
  const again = await startServer(binary, join(session.scratch, "data"), port);
  session.server = again.child;
  await page.keyboard.type(" cup", { delay: 0 });
  await until(async () => (await saveLine(page).getAttribute("data-status")) === "newRun", 10000);
  assert.match(await saveLine(page).innerText(), /started again/);
  await page.goto(again.address);
  await until(async () => (await storedTitle(page)) === "Blue mug, glazed cup");
  await until(async () => (await saveLine(page).getAttribute("data-status")) === "saved");
  assert.equal(await page.evaluate(() => sessionStorage.getItem("korvessa.unsent")), null);
});

test("a host that stops answering is said so within 3 s, and what was typed is saved once it answers", async () => {
  await openProductStep(page, session.address);
  session.server.kill("SIGSTOP");
  try {
    await page.locator('[data-testid="field-title"]').fill("Typed to a host that hangs");
    await until(async () => (await saveLine(page).getAttribute("data-status")) === "noAnswer", 4000);
  } finally {
    session.server.kill("SIGCONT");
  }
  await until(async () => (await saveLine(page).getAttribute("data-status")) === "saved");
  assert.equal(await storedTitle(page), "Typed to a host that hangs");
});

test("a click that never reaches the host is said to be given up", async () => {
  await openProductStep(page, session.address);
  const ended = new Promise((resolve) => session.server.once("exit", resolve));
  session.server.kill("SIGKILL");
  await ended;
  await page.getByRole("button", { name: "Lock" }).first().click();
  await until(async () => (await saveLine(page).getAttribute("data-status")) === "noAnswer", 3000);
  assert.match(await saveLine(page).innerText(), /what you pressed was not done\. Press it again/);
});

test("a click to a host that hangs is said so within 3 s and done once the host answers", async () => {
  await openProductStep(page, session.address);
  const titleLocked = async () =>
    (await coreView(page)).work.product.fields.find((field) => field.key === "title").locked;
  assert.equal(await titleLocked(), false);
  session.server.kill("SIGSTOP");
  try {
    await page.getByRole("button", { name: "Lock: Title" }).click();
    await until(async () => (await saveLine(page).getAttribute("data-status")) === "noAnswer", 4000);
    assert.match(
      await saveLine(page).innerText(),
      /^Not saved: the program is not answering\. What you pressed is waiting and will be done when it answers\./,
    );
  } finally {
    session.server.kill("SIGCONT");
  }
  await until(async () => (await saveLine(page).getAttribute("data-status")) === "saved");
  assert.equal(await titleLocked(), true);
  await page.getByRole("button", { name: "Unlock: Title" }).waitFor();
});

test("a reload while the host is away keeps the typing for the host that comes back", async () => {
  await openProductStep(page, session.address);
  const ended = new Promise((resolve) => session.server.once("exit", resolve));
  session.server.kill("SIGKILL");
  await ended;
  await page.locator('[data-testid="field-title"]').fill("Typed offline");
  await until(async () => (await saveLine(page).getAttribute("data-status")) === "noAnswer", 3000);
  // The page asks first; the user reloads anyway and gets the browser's own error page.
  page.on("dialog", (dialog) => void dialog.accept().catch(() => {}));
  await page.reload().catch(() => {});
  const port = Number(new URL(session.address).port);
  const again = await startServer(binary, join(session.scratch, "data"), port);
  session.server = again.child;
  // A navigation of the error page may still be under way: opening the address waits for it.
  await until(() => page.goto(again.address).then(() => true, () => false), 10000);
  await until(async () => (await storedTitle(page)) === "Typed offline");
});

test("two tabs on one host show each other's edits and say when a field was changed in the other", async () => {
  await openProductStep(page, session.address);
  const other = await session.context.newPage();
  await other.goto(session.address);
  const here = page.locator('[data-testid="field-title"]');
  const there = other.locator('[data-testid="field-title"]');
  await there.waitFor();

  await here.fill("Written in the first tab");
  await until(async () => (await there.inputValue()) === "Written in the first tab", 2000);

  // Typing in the second tab while the first changes the same field.
  await there.click();
  await other.keyboard.press("End");
  await other.keyboard.type(" and the second", { delay: 0 });
  await until(async () => (await storedTitle(other)) === "Written in the first tab and the second");
  await here.fill("Changed in the first tab");
  const notice = other.locator('[data-testid="field-conflict"]');
  await notice.waitFor({ timeout: 2000 });
  assert.match(await notice.innerText(), /“Title” was changed in another tab or window: “Changed in the first tab”/);
  // The text being typed and its caret stay until the user chooses.
  assert.equal(await there.inputValue(), "Written in the first tab and the second");
  assert.equal(await there.evaluate((el) => el.selectionStart), "Written in the first tab and the second".length);
  await notice.getByRole("button", { name: "Use the other text" }).click();
  assert.equal(await there.inputValue(), "Changed in the first tab");
  await notice.waitFor({ state: "detached" });
});

test("an address without its token explains how to open the program", async () => {
  const bare = new URL(session.address);
  bare.hash = "";
  await page.goto(bare.href);
  await page.waitForURL(/\/address-incomplete$/);
  await page.getByRole("heading", { name: "The address is incomplete" }).waitFor();
  const text = await page.locator("body").innerText();
  assert.match(text, /Adres eksik/);
  assert.match(text, /korvessa serve/);
  assert.doesNotMatch(text, /HTTP 403|Demo/);
});

test("Import offers a backup's restore and says when a name is listed twice", async () => {
  await openProductStep(page, session.address);
  const openMenu = async () => {
    if (!(await page.locator(".menu").isVisible())) await page.getByRole("button", { name: "Menu" }).click();
    await page.locator(".menu").waitFor();
  };
  const pick = async (name, text) => {
    await openMenu();
    await page.locator('[data-testid="import-input"]').setInputFiles({
      name, mimeType: "application/json", buffer: Buffer.from(text),
    });
  };
  await openMenu();
  const download = page.waitForEvent("download");
  await page.locator('[data-menu="backup"]').click();
  const backup = readFileSync(await (await download).path(), "utf8");

  await pick("korvessa-publish-backup.ppb", backup);
  const offer = page.getByRole("alertdialog");
  await offer.waitFor();
  assert.match(await offer.innerText(), /Add the 2 project\(s\) of the backup file to the list\?/);
  await offer.getByRole("button", { name: "Cancel" }).click();
  await offer.waitFor({ state: "detached" });

  const lamp = JSON.stringify({ project: { id: "lamp", name: "Lamp Kit" } });
  await pick("lamp.kpublish", lamp);
  await until(async () => (await coreView(page)).work?.projectName === "Lamp Kit");
  assert.doesNotMatch((await page.locator('[data-testid="notice"]').allInnerTexts()).join(), /second project/);
  await pick("lamp.kpublish", lamp);
  await page.getByText("Added as a second project named “Lamp Kit”.").waitFor();
});
