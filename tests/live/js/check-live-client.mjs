// Korvalis's live view read by the protocol's own client (@foxglove/ws-protocol) during a run
// against the simulator, then compared with the session recording of the same run: the same
// channels, and on each channel a contiguous run of the recording's messages (payload bytes and
// time), each payload valid against its advertised JSON schema and against Foxglove's own
// schema where the channel names one.
//   node check-live-client.mjs [--jpeg] KORVALIS ROBOTSIM WORK_FOLDER
// With --jpeg the robot sends JPEG pictures, a second viewer subscribes to nothing (it must be
// sent nothing but the server info and the advertisement), and handshakes from Foxglove's web
// app are let in while one from another web origin is refused.
import { mkdirSync, rmSync } from "node:fs";
import { isDeepStrictEqual } from "node:util";
import wsProtocol from "@foxglove/ws-protocol";
import foxgloveSchemas from "@foxglove/schemas/jsonschema.js";
import Ajv from "ajv";
import WebSocket from "ws";
import { fail, readRecording, startKorvalis, startRobotsim, waitForExit } from "./live-run.mjs";

const { FoxgloveClient } = wsProtocol;

const args = process.argv.slice(2);
const jpeg = args[0] === "--jpeg";
if (jpeg) args.shift();
const [korvalis, robotsim, work] = args;
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

// A viewer joins a little after the session starts, and the last tick may be cut from either
// side: recorded messages this close to the start or the end may be missing from the view.
const kJoinSlackNs = 1_000_000_000n;
const kEndSlackNs = 500_000_000n;

// Every frame the server sends, in order, and what the client made of it. `subscribe` says
// whether the viewer subscribes to every channel as soon as it is advertised.
function watch(url, subscribe) {
  return new Promise((resolve) => {
    const ws = new WebSocket(url, [FoxgloveClient.SUPPORTED_SUBPROTOCOL]);
    const client = new FoxgloveClient({ ws });
    const seen = {
      protocol: "",
      frames: [],
      serverInfo: [],
      channels: [],
      subscriptions: new Map(),
      messages: [],
      statuses: [],
      errors: [],
      close: null,
    };
    ws.on("message", (data, isBinary) => {
      let kind = `binary opcode ${data[0]}`;
      if (!isBinary) {
        try {
          kind = JSON.parse(data.toString("utf8")).op;
        } catch {
          kind = "a text that is not JSON";
        }
      }
      seen.frames.push(kind);
    });
    client.on("open", () => (seen.protocol = ws.protocol));
    client.on("serverInfo", (info) => seen.serverInfo.push(info));
    client.on("advertise", (channels) => {
      seen.channels.push(...channels);
      if (!subscribe) return;
      for (const channel of channels) seen.subscriptions.set(client.subscribe(channel.id), channel);
    });
    client.on("message", ({ subscriptionId, timestamp, data }) => {
      const bytes = Buffer.from(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
      seen.messages.push({ subscriptionId, time: timestamp, data: bytes });
    });
    client.on("status", (status) => seen.statuses.push(status));
    client.on("error", (error) => seen.errors.push(error.message));
    client.on("close", (event) => {
      seen.close = { code: event.code, reason: String(event.reason ?? "") };
      resolve(seen);
    });
  });
}

// What a handshake sending `origin` comes to: "open" with the chosen subprotocol, or the HTTP
// status it was refused with.
function handshake(url, origin) {
  return new Promise((resolve) => {
    const ws = new WebSocket(url, [FoxgloveClient.SUPPORTED_SUBPROTOCOL], { origin });
    ws.on("open", () => {
      resolve(`open ${ws.protocol}`);
      ws.close();
    });
    ws.on("unexpected-response", (request, response) => {
      resolve(`refused ${response.statusCode}`);
      request.destroy();
    });
    ws.on("error", (error) => resolve(`failed: ${error.message}`));
  });
}

function withTimeout(promise, seconds, what) {
  const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error(what)), seconds * 1000));
  return Promise.race([promise, timeout]).catch((error) => fail(error.message));
}

const channelKey = (c) =>
  JSON.stringify([c.topic, c.encoding, c.schemaName, c.schemaEncoding ?? "", c.schema]);

function checkConnection(seen, who) {
  if (seen.protocol !== FoxgloveClient.SUPPORTED_SUBPROTOCOL) {
    fail(`${who}: the server chose subprotocol '${seen.protocol}'`);
  }
  if (seen.frames[0] !== "serverInfo" || seen.frames[1] !== "advertise") {
    fail(`${who}: the first frames are ${seen.frames.slice(0, 2).join(", ")}`);
  }
  const [info] = seen.serverInfo;
  if (seen.serverInfo.length !== 1 || info.name !== "Korvalis" || !isDeepStrictEqual(info.capabilities, [])) {
    fail(`${who}: server info ${JSON.stringify(seen.serverInfo)}`);
  }
  if (seen.errors.length > 0) fail(`${who}: the client could not read: ${seen.errors.join("; ")}`);
  // 1006 is what a client reports when the connection ended without a closing handshake.
  if (seen.close.code === 1006) fail(`${who}: the connection ended without being closed`);
}

function checkChannels(seen, recording) {
  const ids = new Set(seen.channels.map((c) => c.id));
  if (ids.size !== seen.channels.length) fail("two advertised channels share an id");
  const advertised = seen.channels.map(channelKey).sort();
  const recorded = recording.channels.map(channelKey).sort();
  if (!isDeepStrictEqual(advertised, recorded)) {
    fail(`advertised channels differ from the recording's:\n got ${advertised.join("\n     ")}\n want ${recorded.join("\n      ")}`);
  }
}

// Every JSON payload parses and fits the schema its channel advertises, and Foxglove's own
// schema where the channel is named after one.
function checkPayloads(topic, channel, messages, ajv) {
  if (channel.encoding !== "json") return;
  const validators = [];
  if (channel.schemaEncoding === "jsonschema") {
    validators.push(["advertised schema", ajv.compile(JSON.parse(channel.schema))]);
  }
  if (channel.schemaName.startsWith("foxglove.")) {
    const schema = foxgloveSchemas[channel.schemaName.slice("foxglove.".length)];
    if (!schema) fail(`${topic}: @foxglove/schemas has no ${channel.schemaName}`);
    validators.push([`@foxglove/schemas ${channel.schemaName}`, ajv.compile(schema)]);
  }
  messages.forEach((message, i) => {
    let value;
    try {
      value = JSON.parse(message.data.toString("utf8"));
    } catch (error) {
      fail(`${topic}: message ${i} is not JSON (${error.message})`);
    }
    for (const [name, validate] of validators) {
      if (!validate(value)) fail(`${topic}: message ${i} does not fit the ${name}: ${ajv.errorsText(validate.errors)}`);
    }
  });
}

const same = (a, b) => a.time === b.time && a.data.equals(b.data);

// The viewer's messages on a channel are the recording's from some position on, without a gap;
// what the viewer lacks lies just before it joined or in the last tick. On a picture channel the
// server may have dropped as many pictures as it told the viewer of (a reader that fell behind);
// the rest keep their order.
function checkRun(topic, got, recorded, joinedAt, endedAt, droppable) {
  const fits = (start) => start + got.length <= recorded.length && got.every((m, i) => same(m, recorded[start + i]));
  let first = -1;
  let end = -1;
  if (got.length === 0) {
    first = recorded.findIndex((m) => m.time > joinedAt + kJoinSlackNs);
    if (first < 0) first = recorded.length;
    end = first;
  } else if (droppable === 0) {
    for (let i = 0; i < recorded.length && first < 0; i++) if (fits(i)) first = i;
    if (first < 0) fail(`${topic}: the ${got.length} messages received are no run of the ${recorded.length} recorded`);
    end = first + got.length;
  } else {
    let next = 0;
    for (const m of got) {
      while (next < recorded.length && !same(m, recorded[next])) next++;
      if (next === recorded.length) fail(`${topic}: the messages received are not the recording's, in its order`);
      if (first < 0) first = next;
      end = ++next;
    }
  }
  const missedBefore = recorded.slice(0, first).filter((m) => m.time > joinedAt + kJoinSlackNs);
  const missedAfter = recorded.slice(end).filter((m) => m.time < endedAt - kEndSlackNs);
  const dropped = end - first - got.length;
  if (missedBefore.length + missedAfter.length + dropped > droppable) {
    fail(`${topic}: ${missedBefore.length} messages missing at the start, ${dropped} in between and ` +
      `${missedAfter.length} at the end, beyond the viewer's joining, the last tick and the ${droppable} ` +
      `pictures the server reported dropped (${got.length} of ${recorded.length} received)`);
  }
}

function checkMessages(seen, recording, requiredTopics) {
  if (seen.messages.length === 0) fail("the viewer received no message");
  const byTopic = new Map(seen.channels.map((c) => [c.topic, []]));
  for (const message of seen.messages) {
    const channel = seen.subscriptions.get(message.subscriptionId);
    if (!channel) fail(`a message for subscription ${message.subscriptionId}, which the viewer never made`);
    byTopic.get(channel.topic).push(message);
  }
  const joinedAt = seen.messages.reduce((t, m) => (m.time < t ? m.time : t), seen.messages[0].time);
  let endedAt = 0n;
  for (const messages of recording.messages.values()) {
    for (const m of messages) if (m.time > endedAt) endedAt = m.time;
  }
  const dropped = seen.statuses.reduce((sum, s) => sum + Number(/^(\d+) pictures dropped/.exec(s.message)?.[1] ?? 0), 0);
  const isPicture = (channel) => ["foxglove.RawImage", "foxglove.CompressedImage"].includes(channel.schemaName);
  const ajv = new Ajv({ strict: false, allErrors: true });
  const counts = {};
  for (const channel of seen.channels) {
    const got = byTopic.get(channel.topic);
    checkPayloads(channel.topic, channel, got, ajv);
    const droppable = isPicture(channel) ? dropped : 0;
    checkRun(channel.topic, got, recording.messages.get(channel.topic), joinedAt, endedAt, droppable);
    counts[channel.topic] = `${got.length}/${recording.messages.get(channel.topic).length}`;
  }
  for (const topic of requiredTopics) {
    if (byTopic.get(topic).length === 0) fail(`no message on ${topic}`);
  }
  return { counts, dropped };
}

const address = await startRobotsim(robotsim);
const korvalisArgs = ["--address", address, "--connect", "--poll", "100", "--audio"];
if (jpeg) korvalisArgs.push("--jpeg");
korvalisArgs.push("--quit-after", "8", "--record", "session.mcap", "--live", "127.0.0.1:0");
const run = await startKorvalis(korvalis, korvalisArgs, work);

const viewers = [watch(run.url, true)];
if (jpeg) viewers.push(watch(run.url, false));
// Foxglove's web app may connect; a page of any other web origin may not read the robot.
const origins = jpeg ? ["https://app.foxglove.dev", "https://studio.foxglove.dev", "https://example.org"] : [];
const handshakes = await withTimeout(Promise.all(origins.map((o) => handshake(run.url, o))), 30, "a handshake hung");
const expected = ["open foxglove.websocket.v1", "open foxglove.websocket.v1", "refused 403"];
origins.forEach((origin, i) => {
  if (handshakes[i] !== expected[i]) fail(`a handshake from ${origin}: ${handshakes[i]}, not ${expected[i]}`);
});
const [everything, nothing] = await withTimeout(Promise.all(viewers), 60, "Korvalis did not close its viewers");
await waitForExit(run, 30);

const recording = readRecording(`${work}/session.mcap`);
checkConnection(everything, "the subscribed viewer");
checkChannels(everything, recording);
const picture = jpeg ? "/camera/compressed" : "/camera/image";
const { counts, dropped } = checkMessages(everything, recording, [picture, "/events/log", "/moods", "/audio/pcm"]);
const errors = everything.statuses.filter((s) => s.level >= 2);
if (errors.length > 0) fail(`error statuses: ${JSON.stringify(errors)}`);

if (nothing) {
  checkConnection(nothing, "the viewer that subscribes to nothing");
  if (nothing.frames.length !== 2) {
    fail(`the viewer that subscribes to nothing was sent ${nothing.frames.slice(2).join(", ")}`);
  }
}
console.log(JSON.stringify({ received: everything.messages.length, dropped, close: everything.close, counts }));
process.exit(0);
