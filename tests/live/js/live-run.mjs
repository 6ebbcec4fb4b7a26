// What the live-view checks share: the simulated robot on a loopback address of the run's own,
// Korvalis serving its session live (waiting for the address it prints), and the session
// recording of the same run read back with the MCAP TypeScript library.
import { spawn } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { McapStreamReader } from "@mcap/core";
import { decompress } from "fzstd";

export function fail(message) {
  console.error(`live check: ${message}`);
  process.exit(1);
}

const children = new Set();
process.on("exit", () => {
  for (const child of children) child.kill("SIGKILL");
});
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => process.exit(1));

function track(child) {
  child.on("error", (error) => fail(`${child.spawnfile}: ${error.message}`));
  children.add(child);
  child.on("exit", () => children.delete(child));
  return child;
}

function exited(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve(child.exitCode);
    else child.on("exit", (code) => resolve(code));
  });
}

// Resolves with the first match of `pattern` in what the child prints on standard output, or
// fails when it exits or `seconds` pass first.
function waitForOutput(child, pattern, seconds, what) {
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => finish(new Error(`no ${what} within ${seconds} s`)), seconds * 1000);
    const onData = (chunk) => {
      text += chunk;
      const match = pattern.exec(text);
      if (match) finish(null, match);
    };
    const onExit = (code) => finish(new Error(`exited with ${code} before ${what}`));
    function finish(error, match) {
      clearTimeout(timer);
      child.stdout.off("data", onData);
      child.off("exit", onExit);
      if (error) reject(error);
      else resolve(match);
    }
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", onData);
    child.on("exit", onExit);
  });
}

// The monitor always talks to port 21001, so each run gets an address of its own.
export async function startRobotsim(robotsim) {
  for (let attempt = 1; attempt <= 20; attempt++) {
    const address = `127.${(process.pid + attempt * 7) % 200 + 20}.${2 + Math.floor(Math.random() * 250)}.${
      2 + Math.floor(Math.random() * 250)
    }`;
    const child = track(spawn(robotsim, ["--address", address], { stdio: ["ignore", "pipe", "inherit"] }));
    try {
      await waitForOutput(child, /^robotsim listening on /m, 10, "listening line");
      return address;
    } catch {
      child.kill("SIGKILL");
    }
  }
  fail("no loopback address for the simulator");
}

// Starts Korvalis unattended with the given options; resolves once it serves the live view,
// with the address it serves at and a promise of its exit status.
export async function startKorvalis(korvalis, args, work) {
  mkdirSync(`${work}/config`, { recursive: true });
  const env = {
    ...process.env,
    QT_QPA_PLATFORM: "offscreen",
    SDL_AUDIODRIVER: "disk",
    SDL_DISKAUDIOFILE: "/dev/null",
    XDG_CONFIG_HOME: `${work}/config`,
  };
  const child = track(spawn(korvalis, args, { cwd: work, env, stdio: ["ignore", "pipe", "inherit"] }));
  const exit = exited(child);
  let match;
  try {
    match = await waitForOutput(child, /^live: serving at (ws:\/\/127\.0\.0\.1:(\d+))$/m, 30, "live address");
  } catch (error) {
    fail(`Korvalis ${args.join(" ")}: ${error.message}`);
  }
  child.stdout.resume();
  return { url: match[1], port: Number(match[2]), exit, kill: (signal) => child.kill(signal) };
}

export async function waitForExit(run, seconds) {
  const timeout = new Promise((resolve) => setTimeout(() => resolve("timeout"), seconds * 1000));
  const code = await Promise.race([run.exit, timeout]);
  if (code !== 0) fail(`Korvalis ended with ${code}`);
}

const decompressHandlers = { zstd: (buffer) => decompress(buffer) };

// The recording's channels (as a viewer is told of them) and each channel's messages in the
// order they were written (messages of one tick share a time, so an order by time would not do).
export function readRecording(file) {
  const reader = new McapStreamReader({ decompressHandlers, validateCrcs: true });
  reader.append(new Uint8Array(readFileSync(file)));
  const schemas = new Map();
  const channels = new Map();
  const messages = new Map();
  for (let record; (record = reader.nextRecord()); ) {
    if (record.type === "Schema") schemas.set(record.id, record);
    // The summary section repeats the schemas and channels.
    if (record.type === "Channel" && !channels.has(record.id)) {
      const schema = schemas.get(record.schemaId);
      channels.set(record.id, {
        topic: record.topic,
        encoding: record.messageEncoding,
        schemaName: schema?.name ?? "",
        schemaEncoding: schema?.encoding ?? "",
        schema: schema ? Buffer.from(schema.data).toString("utf8") : "",
      });
      messages.set(record.topic, []);
    }
    if (record.type === "Message") {
      const topic = channels.get(record.channelId).topic;
      messages.get(topic).push({ time: record.logTime, data: Buffer.from(record.data) });
    }
  }
  if (!reader.done()) fail(`${file} does not end where an MCAP file ends`);
  return { channels: [...channels.values()], messages };
}
