// The pages of `ferrolith web` in headless Chromium, in interleaved rounds:
// each round loads every contender once, in a fresh random order, in a new
// browser page, and takes the time from the start of navigation to the
// opening picture on the canvas (the first steady 320 x 200 frame that is
// not one colour). The contenders: the folder from a local server, the
// single file from disk, and as the floor the folder's emulator alone
// (a configuration that starts nothing, to its first frame).
//   node bench/web.mjs NODE_MODULES_DIR ROUNDS NAME=URL... FLOOR=URL
// Prints one JSON document: each contender's times in seconds.
import { createRequire } from "node:module";

const [modules, roundsText, ...contenders] = process.argv.slice(2);
const { chromium } = createRequire(modules + "/")("playwright-core");
const rounds = Number(roundsText);
const pages = contenders.map((item) => {
  const at = item.indexOf("=");
  return {name: item.slice(0, at), url: item.slice(at + 1)};
});

// Seconds from navigation to what `name` waits for: the opening picture,
// or for the floor the emulator's first frame.
async function measure(browser, contender) {
  const page = await browser.newPage({viewport: {width: 800, height: 700}});
  try {
    await page.goto(contender.url, {waitUntil: "commit"});
    const floor = contender.name === "floor";
    const at = await page.waitForFunction((floor) => {
      const player = window.ferrolithPlayer;
      const frame = player && player.frame;
      if (!frame) return false;
      if (floor) return performance.now();
      if (frame.width !== 320 || frame.height !== 200) return false;
      const pixels = new Uint32Array(frame.data.buffer);
      return !pixels.every((pixel) => pixel === pixels[0]) && performance.now();
    }, floor, {timeout: 30000, polling: "raf"});
    return (await at.jsonValue()) / 1000;
  } finally {
    await page.close();
  }
}

const browser = await chromium.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                       args: ["--no-sandbox"]});
const times = Object.fromEntries(pages.map((page) => [page.name, []]));
try {
  for (let round = 0; round < rounds; round++) {
    const order = pages.slice().sort(() => Math.random() - 0.5);
    for (const contender of order) times[contender.name].push(await measure(browser, contender));
  }
} finally {
  await browser.close();
}
console.log(JSON.stringify(times));
