// The player of a page that `ferrolith web` writes: it starts the DOS
// emulator (the npm package emulators, loaded before this script) with the
// launcher file and the DOSBox configuration the page names, draws the
// emulator's screen on the page's canvas and hands it the keyboard.
//
// The page describes what to play in <script id="ferrolith-page"> as JSON:
//   files:    [{path, href | base64}]  files for drive C:, by DOS path
//   conf:     {href | text}             the DOSBox configuration
//   emulator: {href} | {js, wasm}       the folder of wdosbox.js and
//                                       wdosbox.wasm, or both as base64
// Everything comes from the page's own folder or from the page itself, so
// it makes no request outside itself. window.ferrolithPlayer holds the
// emulator's command interface and the last frame drawn, for whoever wants
// to look inside.
(() => {
  "use strict";
  const page = JSON.parse(document.getElementById("ferrolith-page").textContent);
  const status = document.getElementById("status");
  const canvas = document.getElementById("screen");
  const player = {ci: null, state: "loading", frame: null, firstFrameAt: 0};
  window.ferrolithPlayer = player;

  function say(text) {
    status.textContent = text;
  }

  function decode(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  async function fetchBytes(href) {
    const response = await fetch(href);
    if (!response.ok) throw new Error(href + ": " + response.status + " " + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function bytesOf(entry) {
    return entry.base64 !== undefined ? decode(entry.base64) : fetchBytes(entry.href);
  }

  async function confOf(entry) {
    return entry.text !== undefined ? entry.text : new TextDecoder().decode(await fetchBytes(entry.href));
  }

  // The emulator loads wdosbox.js and wdosbox.wasm by name with
  // XMLHttpRequest and fetch. A page opened from disk may not read its own folder, so
  // a page that carries both hands them over as blob: URLs under those
  // names instead.
  function carryEmulator(emulator) {
    if (emulator.href !== undefined) {
      window.emulators.pathPrefix = emulator.href;
      return;
    }
    const urls = {
      "wdosbox.js": URL.createObjectURL(new Blob([decode(emulator.js)], {type: "text/javascript"})),
      "wdosbox.wasm": URL.createObjectURL(new Blob([decode(emulator.wasm)], {type: "application/wasm"})),
    };
    window.emulators.pathPrefix = "";
    const carried = (url) => (typeof url === "string" && urls[url] !== undefined ? urls[url] : url);
    const open = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function (method, url, ...rest) {
      return open.call(this, method, carried(url), ...rest);
    };
    const fetchUrl = window.fetch.bind(window);
    window.fetch = (url, ...rest) => fetchUrl(carried(url), ...rest);
  }

  // KeyboardEvent.code to the emulator's key numbers.
  const keys = {
    Escape: 256, Enter: 257, NumpadEnter: 257, Tab: 258, Backspace: 259, Insert: 260, Delete: 261,
    ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265, PageUp: 266, PageDown: 267,
    Home: 268, End: 269, Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47,
    Semicolon: 59, Equal: 61, BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96,
    ShiftLeft: 340, ControlLeft: 341, AltLeft: 342, ShiftRight: 344, ControlRight: 345, AltRight: 346,
  };
  for (let i = 0; i < 26; i++) keys["Key" + String.fromCharCode(65 + i)] = 65 + i;
  for (let i = 0; i < 10; i++) keys["Digit" + i] = 48 + i;
  for (let i = 0; i < 12; i++) keys["F" + (i + 1)] = 290 + i;

  function takeKeyboard(ci) {
    const send = (event, pressed) => {
      const key = keys[event.code];
      if (key === undefined || event.metaKey) return;
      event.preventDefault();
      ci.sendKeyEvent(key, pressed);
    };
    window.addEventListener("keydown", (event) => { if (!event.repeat) send(event, true); });
    window.addEventListener("keyup", (event) => send(event, false));
  }

  function drawFrames(ci) {
    const context = canvas.getContext("2d");
    let image = null;
    const size = (width, height) => {
      if (!(width > 0 && height > 0)) return;
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
    };
    size(ci.width(), ci.height());
    ci.events().onFrameSize(size);
    ci.events().onFrame((rgb, rgba) => {
      if (image === null) return;
      const pixels = image.data;
      if (rgba !== null) {
        pixels.set(rgba.subarray(0, pixels.length));
        for (let i = 3; i < pixels.length; i += 4) pixels[i] = 255;
      } else if (rgb !== null) {
        for (let i = 0, j = 0; i < pixels.length; i += 4, j += 3) {
          pixels[i] = rgb[j];
          pixels[i + 1] = rgb[j + 1];
          pixels[i + 2] = rgb[j + 2];
          pixels[i + 3] = 255;
        }
      } else {
        return;
      }
      context.putImageData(image, 0, 0);
      if (player.firstFrameAt === 0) player.firstFrameAt = performance.now();
      player.frame = image;
    });
  }

  async function start() {
    say("loading the emulator...");
    carryEmulator(page.emulator);
    say("loading the issue...");
    const init = await Promise.all(page.files.map(async (file) => ({path: file.path, contents: await bytesOf(file)})));
    init.push({dosboxConf: await confOf(page.conf), jsdosConf: {version: window.emulators.version}});
    say("starting DOS...");
    const ci = await window.emulators.dosboxWorker(init);
    player.ci = ci;
    drawFrames(ci);
    takeKeyboard(ci);
    const ended = () => {
      player.state = "ended";
      say("the issue has ended: reload the page to start it again");
    };
    ci.events().onExit(ended);
    // The emulator names its own shell as the program running once the
    // launcher has returned to the prompt. It is asked often, one question
    // at a time: a reader who types ahead can take a short run (the
    // notice, then the reader left at once) from start to end within half
    // a second, and a run never seen started is never seen ended.
    let started = false;
    const watch = async () => {
      const program = await ci.getRunningProgram();
      if (program !== "DOSBOX") started = true;
      else if (started) return ended();
      setTimeout(watch, 50);
    };
    watch();
    player.state = "running";
    say("running: the keyboard goes to the issue (arrows, Page Up/Down, Esc, Enter, letters)");
    canvas.focus();
  }

  start().catch((error) => {
    player.state = "failed";
    say("could not start the issue: " + error.message);
  });
})();
