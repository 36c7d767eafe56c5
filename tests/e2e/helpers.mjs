// What the browser tests share: a served core on a data folder of its own, the core's view
// model as the page sees it, a wait for a condition, and small pictures to add.

import { spawn } from "node:child_process";
import { deflateSync } from "node:zlib";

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

// `korvessa serve` on `dataDir`; resolves with the process and the address it printed.
export function startServer(binary, dataDir) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ["serve", "--port", "0", "--data-dir", dataDir], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    const timer = setTimeout(() => reject(new Error(`no address printed: ${out}`)), 20000);
    child.stdout.on("data", (data) => {
      out += data;
      const found = out.match(/http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]+/);
      if (found) {
        clearTimeout(timer);
        resolve({ child, address: found[0] });
      }
    });
    child.stderr.on("data", (data) => (out += data));
    child.on("exit", (code) => reject(new Error(`serve exited with ${code}: ${out}`)));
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

// Opens workflow step `index` with the step bar and waits until it is the open one.
export async function openStepOf(page, index) {
  await page.locator(".step-bar .step").nth(index).click();
  await page.waitForFunction((i) => {
    const active = document.querySelector(".step-bar .step.active");
    return active && [...document.querySelectorAll(".step-bar .step")].indexOf(active) === i;
  }, index);
}
