#pragma once
// The wave-output device: one output stream in a fixed PCM format, fed whole buffers that it
// plays in order and hands back, one completion notice per buffer, from its own audio thread.

#include <cstdint>
#include <mutex>

// 16-bit signed little-endian PCM, channels interleaved.
struct WaveFormat {
    int channels = 2;
    int samplesPerSecond = 16000;
    int bitsPerSample = 16;

    [[nodiscard]] int BlockAlign() const { return channels * bitsPerSample / 8; }  // bytes
};

// One buffer written to the device. The writer owns it and its data; from a successful
// WaveOut::Write until its completion notice the device reads them, so the writer must not
// touch or free either in between.
struct WaveBuffer {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;  // bytes, a whole number of sample frames

    // The device's own bookkeeping while it holds the buffer.
    std::uint32_t played = 0;  // bytes already handed to the sound system
    WaveBuffer* next = nullptr;
};

class WaveOut {
public:
    // Called once per written buffer after it has been played out, on the audio thread
    // (or on the thread of Close for buffers still held when the device closes).
    using DoneHandler = void (*)(WaveBuffer* buffer, void* context);

    WaveOut() = default;
    ~WaveOut();  // closes
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    // Opens the default output device in this format and starts playing (silence until a
    // buffer is written). False when no output device exists, the sound system refuses the
    // format, or this object is already open.
    [[nodiscard]] bool Open(const WaveFormat& format, DoneHandler onDone, void* context);
    [[nodiscard]] bool IsOpen() const { return m_device != 0; }
    // Queues a buffer behind those already written. False (and the buffer stays the
    // caller's) when the device is closed or the buffer is empty or not whole frames.
    [[nodiscard]] bool Write(WaveBuffer* buffer);
    // Stops the device at once. Buffers it still holds, played or not, get their completion
    // notice here, so nothing written is ever lost track of. Callers that want every buffer
    // heard wait for the notices before closing.
    void Close();

private:
    // Buffers chained through WaveBuffer::next, oldest first.
    struct BufferList {
        WaveBuffer* head = nullptr;
        WaveBuffer* tail = nullptr;

        void Append(BufferList& other);  // moves all of other to the end
        void PushBack(WaveBuffer* buffer);
        WaveBuffer* PopFront();
    };

    static void Fill(void* self, std::uint8_t* stream, int length);
    void FillStream(std::uint8_t* stream, std::uint32_t length);
    void ReportAll(BufferList& list);

    std::uint32_t m_device = 0;      // SDL's device id; 0 while closed
    std::uint32_t m_blockAlign = 4;  // bytes
    DoneHandler m_onDone = nullptr;
    void* m_context = nullptr;

    // The hand-off from the writing thread to the audio thread: a short lock around the
    // list of newly written buffers only; the audio thread copies sound outside it.
    std::mutex m_writtenMutex;
    BufferList m_written;

    // Audio thread only while open.
    BufferList m_playing;  // being played, in order; the head may be partly played
    BufferList m_played;   // fully handed over in the last pass; reported at the next pass,
                           // once the sound system has played them
};
