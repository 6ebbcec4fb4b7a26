#include "audio/WaveOut.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstring>

namespace {
// Sample frames the sound system asks for per pass: 32 ms at 16,000 Hz, short enough that a
// buffer's completion notice follows its sound closely.
constexpr Uint16 kFramesPerPass = 512;

// libasound prints a line of its own on standard error for every step it fails (eight of them
// on a machine without a sound card) before SDL reports the one failure we tell the user
// about. Its handler is process-wide and ALSA's alone: other output is untouched.
void IgnoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                       const char* /*format*/, ...) {}
}  // namespace

void WaveOut::BufferList::Append(BufferList& other) {
    if (other.head == nullptr) {
        return;
    }
    if (tail == nullptr) {
        head = other.head;
    } else {
        tail->next = other.head;
    }
    tail = other.tail;
    other.head = nullptr;
    other.tail = nullptr;
}

void WaveOut::BufferList::PushBack(WaveBuffer* buffer) {
    buffer->next = nullptr;
    BufferList single{buffer, buffer};
    Append(single);
}

WaveBuffer* WaveOut::BufferList::PopFront() {
    WaveBuffer* first = head;
    if (first != nullptr) {
        head = first->next;
        if (head == nullptr) {
            tail = nullptr;
        }
        first->next = nullptr;
    }
    return first;
}

WaveOut::~WaveOut() {
    Close();
}

bool WaveOut::Open(const WaveFormat& format, DoneHandler onDone, void* context) {
    if (IsOpen() || onDone == nullptr) {
        return false;
    }
    if (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 8 ||
        format.samplesPerSecond <= 0) {
        return false;
    }
    // The programs handle SIGINT and SIGTERM themselves.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Before SDL loads ALSA: the library is loaded once, so SDL's copy uses this handler.
    snd_lib_error_set_handler(&IgnoreAlsaMessage);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }

    m_onDone = onDone;
    m_context = context;
    m_blockAlign = static_cast<std::uint32_t>(format.BlockAlign());

    SDL_AudioSpec wanted{};
    wanted.freq = format.samplesPerSecond;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kFramesPerPass;
    wanted.callback = &WaveOut::Fill;
    wanted.userdata = this;
    // No changes allowed: where the hardware wants another format, SDL converts for us.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

bool WaveOut::Write(WaveBuffer* buffer) {
    if (!IsOpen() || buffer == nullptr || buffer->data == nullptr || buffer->length == 0 ||
        buffer->length % m_blockAlign != 0) {
        return false;
    }
    buffer->played = 0;
    buffer->next = nullptr;
    std::lock_guard lock(m_writtenMutex);
    m_written.PushBack(buffer);
    return true;
}

void WaveOut::Close() {
    if (!IsOpen()) {
        return;
    }
    // Returns once the audio thread has ended, so the lists below are ours alone.
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    {
        std::lock_guard lock(m_writtenMutex);
        m_playing.Append(m_written);
    }
    ReportAll(m_played);
    ReportAll(m_playing);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void WaveOut::Fill(void* self, Uint8* stream, int length) {
    static_cast<WaveOut*>(self)->FillStream(stream, static_cast<std::uint32_t>(length));
}

void WaveOut::FillStream(std::uint8_t* stream, std::uint32_t length) {
    // The sound system asks for more only after playing what the last pass gave it.
    ReportAll(m_played);
    {
        std::lock_guard lock(m_writtenMutex);
        m_playing.Append(m_written);
    }
    std::uint32_t filled = 0;
    while (filled < length && m_playing.head != nullptr) {
        WaveBuffer* buffer = m_playing.head;
        const std::uint32_t count = std::min(length - filled, buffer->length - buffer->played);
        std::memcpy(stream + filled, buffer->data + buffer->played, count);
        buffer->played += count;
        filled += count;
        if (buffer->played == buffer->length) {
            m_played.PushBack(m_playing.PopFront());
        }
    }
    std::memset(stream + filled, 0, length - filled);  // silence in signed 16-bit
}

void WaveOut::ReportAll(BufferList& list) {
    // The handler may free the buffer, so it leaves the list first.
    while (WaveBuffer* buffer = list.PopFront()) {
        m_onDone(buffer, m_context);
    }
}
