// Korvalis's live view in a real browser (headless Chromium driven by playwright-core): a page
// served from an origin Korvalis was told to allow opens the WebSocket with the protocol's
// subprotocol and receives pictures and log lines; the same page served from another origin
// is refused at the handshake and receives nothing. Korvalis closes the allowed page's
// connection when it ends. A screenshot of the page is left in the work folder.
//   node check-live-browser.mjs KORVALIS ROBOTSIM CHROMIUM WORK_FOLDER
import { readFileSync, mkdirSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { chromium } from "playwright-core";
import { fail, startKorvalis, startRobotsim, waitForExit } from "./live-run.mjs";

const [korvalis, robotsim, browserPath, work] = process.argv.slice(2);
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
const page = readFileSync(new URL("./live-page.html", import.meta.url));

// Serves the page alone, on a free port of 127.0.0.1; resolves with the page's origin.
function servePage() {
  const server = createServer((request, response) => {
    if (new URL(request.url, "http://x").pathname !== "/live-page.html") {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(page);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}`));
  });
}

const allowedOrigin = await servePage();
const otherOrigin = await servePage();
const address = await startRobotsim(robotsim);
const run = await startKorvalis(
  korvalis,
  ["--address", address, "--connect", "--poll", "100", "--quit-after", "60", "--live", "127.0.0.1:0",
    "--live-origin", allowedOrigin],
  work,
);

const browser = await chromium.launch({ executablePath: browserPath, args: ["--no-sandbox"] });
const allowed = await browser.newPage({ viewport: { width: 800, height: 800 } });
const other = await browser.newPage();
const report = (p) => p.evaluate(() => window.liveReport);
await Promise.all([
  allowed.goto(`${allowedOrigin}/live-page.html?port=${run.port}`),
  other.goto(`${otherOrigin}/live-page.html?port=${run.port}`),
]);

try {
  await allowed.waitForFunction(() => window.liveReport.pictures >= 5 && window.liveReport.logLines >= 1,
    null, { timeout: 30000 });
} catch {
  fail(`the page from the allowed origin received too little: ${JSON.stringify(await report(allowed))}`);
}
await allowed.screenshot({ path: `${work}/live-page.png` });
const seen = await report(allowed);
if (seen.protocol !== "foxglove.websocket.v1" || seen.serverName !== "Korvalis" || seen.channels === 0) {
  fail(`the page from the allowed origin: ${JSON.stringify(seen)}`);
}
if (seen.width !== 176 || seen.height !== 144 || !["bgr8", "rgb8"].includes(seen.encoding)) {
  fail(`pictures of ${seen.width}x${seen.height} ${seen.encoding}`);
}
if (typeof seen.firstLogLine !== "string" || seen.firstLogLine.length === 0) fail("a log line without text");

try {
  await other.waitForFunction(() => window.liveReport.state === "closed", null, { timeout: 30000 });
} catch {
  fail(`the page from another origin was not refused: ${JSON.stringify(await report(other))}`);
}
const refused = await report(other);
if (refused.protocol !== "" || refused.serverName !== "" || refused.messages !== 0 || refused.errors === 0) {
  fail(`the page from another origin got through: ${JSON.stringify(refused)}`);
}

// At its end Korvalis closes the connection with a closing handshake (1006: none came).
run.kill("SIGTERM");
await waitForExit(run, 30);
try {
  await allowed.waitForFunction(() => window.liveReport.state === "closed", null, { timeout: 10000 });
} catch {
  fail("the page's connection stayed open after Korvalis ended");
}
const closed = await report(allowed);
if (closed.closeCode === 1006) fail("Korvalis ended without closing the page's connection");
await browser.close();
console.log(JSON.stringify({ allowed: closed, refused }));
process.exit(0);
