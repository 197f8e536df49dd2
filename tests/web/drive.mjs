// Plays a page that `ferrolith web` wrote in headless Chromium (Debian's
// /usr/bin/chromium, driven by playwright-core) as a reader would, and
// keeps what it saw for the test that started it:
//   node drive.mjs URL OUT [KEY,KEY,...] [WAITFOR]
// It waits for the opening picture (a steady 320 x 200 frame) and keeps its
// pixels (OUT/opening.rgba, 320 x 200 x 4 bytes), or with WAITFOR empty for
// the emulator's first frame alone, types each KEY (a name playwright's
// keyboard knows: x, PageDown, Escape, F1, ...) on the page, waits until
// the emulator's drive C: holds the file WAITFOR (empty: until the page
// says the issue has ended), then copies
// every file of C:\ out of the emulator into OUT and writes OUT/tree.json
// (what drive C: holds then), OUT/outside.txt (every request the page made
// to anything but itself, a line each) and OUT/status.txt (what the page
// says then). A screenshot of each stage goes to
// OUT/stage-N.png. Exits 0 when all that was done.
import { chromium } from "playwright-core";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

const [url, out, keyList = "", waitFor = ""] = process.argv.slice(2);
const keys = keyList === "" ? [] : keyList.split(",");
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";

const browser = await chromium.launch({executablePath: chromiumPath, args: ["--no-sandbox"]});
try {
  const page = await browser.newPage({viewport: {width: 800, height: 700}});
  const own = new URL(url);
  const outside = [];
  page.on("request", (request) => {
    const at = new URL(request.url());
    const itself = at.protocol === "blob:" || at.protocol === "data:" ||
        (own.protocol === "file:" ? at.href === own.href : at.origin === own.origin);
    if (!itself) outside.push(request.url());
  });
  page.on("pageerror", (error) => console.error("page error: " + error.message));
  let stage = 0;
  const shot = async () => page.screenshot({path: join(out, "stage-" + stage++ + ".png")});

  await page.goto(url);
  if (waitFor === "") {
    await page.waitForFunction(() => window.ferrolithPlayer && window.ferrolithPlayer.frame, null, {timeout: 30000});
    await shot();
  } else {
    // The opening picture: a 320 x 200 frame that stays the same, and is
    // not one colour (the picture programs draw under a black palette first).
    const opening = await page.waitForFunction(() => {
      const player = window.ferrolithPlayer;
      const frame = player && player.frame;
      if (!frame || frame.width !== 320 || frame.height !== 200) return false;
      const pixels = new Uint32Array(frame.data.buffer);
      if (pixels.every((pixel) => pixel === pixels[0])) return false;
      const now = Array.from(frame.data).join(",");
      const steady = player.lastSeen === now;
      player.lastSeen = now;
      return steady ? now : false;
    }, null, {timeout: 30000, polling: 100}).catch(async (error) => {
      const status = await page.evaluate(() => document.getElementById("status").textContent);
      throw new Error("no opening picture (the page says: " + status + "): " + error.message);
    });
    writeFileSync(join(out, "opening.rgba"), Uint8Array.from((await opening.jsonValue()).split(",").map(Number)));
    await shot();
  }

  for (const key of keys) {
    await page.keyboard.press(key);
    await page.waitForTimeout(250);
    await shot();
  }

  // The emulator's files are looked at through its listing alone until
  // the end: it gives each file once.
  const listing = () => page.evaluate(() => window.ferrolithPlayer.ci.fsTree());
  const deadline = Date.now() + 60000;
  let tree = await listing();
  const ended = () => page.evaluate(() => window.ferrolithPlayer.state === "ended");
  while (waitFor === "" ? !(await ended()) : !tree.nodes.some((node) => node.name === waitFor)) {
    if (Date.now() > deadline) throw new Error(waitFor === "" ? "the issue never ended" : "drive C: never held " + waitFor);
    await page.waitForTimeout(250);
    tree = await listing();
  }
  // The page says when the show is over; what it says is kept below.
  await page.waitForFunction(() => window.ferrolithPlayer.state === "ended", null, {timeout: 10000}).catch(() => {});
  await shot();
  tree = await listing();
  writeFileSync(join(out, "tree.json"), JSON.stringify(tree));
  // The emulator gives each file once: each is read once, here.
  for (const node of tree.nodes) {
    if (node.nodes !== null) continue;
    const bytes = await page.evaluate(async (name) => Array.from(await window.ferrolithPlayer.ci.fsReadFile(name)),
                                      node.name);
    writeFileSync(join(out, node.name), Uint8Array.from(bytes));
  }
  writeFileSync(join(out, "outside.txt"), outside.map((line) => line + "\n").join(""));
  writeFileSync(join(out, "status.txt"), await page.evaluate(() => document.getElementById("status").textContent));
} finally {
  await browser.close();
}
