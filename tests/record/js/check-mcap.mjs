// Reads an MCAP file with an independent reader (the MCAP TypeScript library) and checks it:
// every record parses, chunk, data-section and summary CRCs hold, the summary's statistics and
// indexes agree with the messages, and messages come in time order. With an expectation file
// (JSON: {channels: [{topic, messageEncoding, schemaName, schemaEncoding}], messages: [{topic,
// logTime, data (base64)}]}) the file must hold exactly those. Prints a JSON summary.
//   node check-mcap.mjs FILE [EXPECTED.json]
//   node check-mcap.mjs --prefix FILE   (a recording cut short: reads what it can, prints counts)
//   node check-mcap.mjs --whole-records FILE   (the same, but every byte must belong to a whole,
//                                              valid record: a file a failed write ended)
import { readFileSync } from "node:fs";
import { McapIndexedReader, McapStreamReader } from "@mcap/core";
import { crc32 } from "@foxglove/crc";
import { decompress } from "fzstd";

const decompressHandlers = {
  zstd: (buffer, size) => {
    const out = decompress(buffer);
    if (BigInt(out.byteLength) !== size) throw new Error("zstd chunk has the wrong size");
    return out;
  },
};

function fail(message) {
  console.error(`check-mcap: ${message}`);
  process.exit(1);
}

function streamRecords(bytes, tolerateEnd, wholeRecords) {
  const reader = new McapStreamReader({ decompressHandlers, validateCrcs: true });
  reader.append(bytes);
  const records = [];
  try {
    for (let record; (record = reader.nextRecord()); ) records.push(record);
  } catch (error) {
    if (!tolerateEnd || wholeRecords) fail(`stream reader: ${error.message}`);
  }
  if (!tolerateEnd && !reader.done()) fail("stream reader did not reach the end of the file");
  if (wholeRecords && reader.bytesRemaining() !== 0) {
    fail(`${reader.bytesRemaining()} bytes after the last whole record`);
  }
  return records;
}

const args = process.argv.slice(2);
const wholeRecords = args[0] === "--whole-records";
const prefixMode = args[0] === "--prefix" || wholeRecords;
if (prefixMode) args.shift();
const [file, expectedFile] = args;
const bytes = new Uint8Array(readFileSync(file));
const records = streamRecords(bytes, prefixMode, wholeRecords);
const byType = (type) => records.filter((r) => r.type === type);
const messages = byType("Message");
const channels = new Map();
const schemas = new Map();
for (const s of byType("Schema")) schemas.set(s.id, s);
for (const c of byType("Channel")) channels.set(c.id, c);

for (let i = 1; i < messages.length; i++) {
  if (messages[i].logTime < messages[i - 1].logTime) fail(`message ${i} goes back in time`);
}
for (const m of messages) {
  if (!channels.has(m.channelId)) fail(`message on unknown channel ${m.channelId}`);
}

// JSON channels hold JSON; Foxglove's image schemas hold pictures of the size they state.
for (const m of messages) {
  const channel = channels.get(m.channelId);
  if (channel.messageEncoding !== "json") continue;
  let value;
  try {
    value = JSON.parse(Buffer.from(m.data).toString("utf8"));
  } catch (error) {
    fail(`${channel.topic}: a message that is not JSON (${error.message})`);
  }
  const schemaName = schemas.get(channel.schemaId)?.name;
  const stamped = /^(foxglove|korvalis)\./.test(schemaName ?? "");
  if (stamped && (typeof value.timestamp?.sec !== "number" || typeof value.timestamp?.nsec !== "number")) {
    fail(`${channel.topic}: no timestamp`);
  }
  if (schemaName === "foxglove.RawImage") {
    const bytesPerPixel = { bgr8: 3, rgb8: 3, mono8: 1 }[value.encoding];
    const data = Buffer.from(value.data, "base64");
    if (!bytesPerPixel || value.step !== value.width * bytesPerPixel ||
        data.length !== value.step * value.height) {
      fail(`${channel.topic}: a raw image whose data does not fit its size and encoding`);
    }
  } else if (schemaName === "foxglove.CompressedImage") {
    const data = Buffer.from(value.data, "base64");
    if (value.format !== "jpeg" || data[0] !== 0xff || data[1] !== 0xd8) {
      fail(`${channel.topic}: a compressed image that is not a JPEG`);
    }
  } else if (schemaName === "foxglove.Log") {
    if (typeof value.message !== "string" || !(value.level >= 0 && value.level <= 5)) {
      fail(`${channel.topic}: a log message without text or level`);
    }
  }
}

if (wholeRecords && messages.length === 0) fail("no message before the cut");
if (prefixMode) {
  console.log(JSON.stringify({ messages: messages.length }));
  process.exit(0);
}

// The data section's CRC: every byte before the Data End record (13 bytes, just before the summary).
const footer = byType("Footer")[0];
const dataEnd = byType("DataEnd")[0];
if (!footer || !dataEnd) fail("no footer or no data end");
const dataEndOffset = Number(footer.summaryStart) - 13;
if (dataEnd.dataSectionCrc !== 0 && crc32(bytes.subarray(0, dataEndOffset)) !== dataEnd.dataSectionCrc) {
  fail("data section CRC does not match");
}

const readable = {
  size: async () => BigInt(bytes.byteLength),
  read: async (offset, size) => bytes.subarray(Number(offset), Number(offset + size)),
};
let indexed;
try {
  indexed = await McapIndexedReader.Initialize({ readable, decompressHandlers });
} catch (error) {
  fail(`indexed reader: ${error.message}`);
}
const stats = indexed.statistics;
if (!stats) fail("no statistics in the summary");
if (stats.messageCount !== BigInt(messages.length)) fail("statistics count other messages");
if (stats.channelCount !== channels.size) fail("statistics count other channels");
if (stats.schemaCount !== schemas.size) fail("statistics count other schemas");
if (stats.chunkCount !== indexed.chunkIndexes.length) fail("statistics count other chunks");
if (indexed.channelsById.size !== channels.size || indexed.schemasById.size !== schemas.size) {
  fail("the summary does not list every channel and schema");
}
const perChannel = new Map();
for (const m of messages) perChannel.set(m.channelId, (perChannel.get(m.channelId) ?? 0n) + 1n);
for (const [id, count] of perChannel) {
  if (stats.channelMessageCounts.get(id) !== count) fail(`channel ${id}: statistics count other messages`);
}
let indexedCount = 0;
for await (const m of indexed.readMessages()) {
  const streamed = messages[indexedCount++];
  if (!streamed || streamed.logTime !== m.logTime || streamed.channelId !== m.channelId) {
    fail(`indexed message ${indexedCount - 1} differs from the streamed one`);
  }
}
if (indexedCount !== messages.length) fail("the indexes do not reach every message");

const summary = {
  messages: messages.length,
  chunks: indexed.chunkIndexes.length,
  channels: [...channels.values()].map((c) => ({
    topic: c.topic,
    messageEncoding: c.messageEncoding,
    schemaName: schemas.get(c.schemaId)?.name ?? "",
    schemaEncoding: schemas.get(c.schemaId)?.encoding ?? "",
    count: Number(perChannel.get(c.id) ?? 0n),
  })),
};

if (expectedFile) {
  const expected = JSON.parse(readFileSync(expectedFile, "utf8"));
  const got = summary.channels.map(({ count, ...rest }) => rest);
  if (JSON.stringify(got) !== JSON.stringify(expected.channels)) {
    fail(`channels differ:\n got ${JSON.stringify(got)}\n want ${JSON.stringify(expected.channels)}`);
  }
  if (expected.messages) {
    if (expected.messages.length !== messages.length) fail("other number of messages than written");
    expected.messages.forEach((want, i) => {
      const m = messages[i];
      const data = Buffer.from(m.data).toString("base64");
      if (channels.get(m.channelId).topic !== want.topic || m.logTime !== BigInt(want.logTime) ||
          data !== want.data) {
        fail(`message ${i} differs from what was written`);
      }
    });
  }
}
console.log(JSON.stringify(summary));
