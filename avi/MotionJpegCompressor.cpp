/*
 * Encodes each frame into one reused memory buffer and hands out a pointer into it. Make sets up
 * the libjpeg object once; Compress then runs Encode and works out the length from the room the
 * destination callbacks left free. libjpeg reports a failure through OnError, which jumps to the
 * latest setjmp, so the calls that can fail come after the setjmp in both the constructor and
 * Encode.
 */
#include "avi/MotionJpegCompressor.h"

#include <algorithm>
#include <new>

#include "avi/RiffAviFile.h"

// The constructor reports failure through m_created; a half-built object is freed here, and its
// destructor then leaves libjpeg alone.
std::unique_ptr<MotionJpegCompressor> MotionJpegCompressor::Make(int width, int height,
                                                                 int quality) {
    std::unique_ptr<MotionJpegCompressor> compressor(
        new MotionJpegCompressor(width, height, quality));
    return compressor->m_created ? std::move(compressor) : nullptr;
}

MotionJpegCompressor::MotionJpegCompressor(int width, int height, int quality)
    : m_width(width),
      m_height(height),
      m_quality(std::clamp(quality, 1, 100)),
      m_output(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 / 2 + 1024),
      m_rows(static_cast<std::size_t>(height)) {
    m_info.err = jpeg_std_error(&m_error.pub);
    // Must follow jpeg_std_error, which fills in the defaults; the default error_exit ends the
    // process.
    m_error.pub.error_exit = &MotionJpegCompressor::OnError;
    m_error.pub.output_message = &MotionJpegCompressor::OnMessage;
    if (setjmp(m_error.jump) != 0) {
        return;  // jpeg_create_compress ran out of memory
    }
    jpeg_create_compress(&m_info);
    m_destination.pub.init_destination = &MotionJpegCompressor::InitDestination;
    m_destination.pub.empty_output_buffer = &MotionJpegCompressor::GrowDestination;
    m_destination.pub.term_destination = &MotionJpegCompressor::TermDestination;
    // Points to the vector, not to its bytes, because growing can move the bytes.
    m_destination.output = &m_output;
    m_info.dest = &m_destination.pub;
    m_created = true;
}

MotionJpegCompressor::~MotionJpegCompressor() {
    if (m_created) {
        jpeg_destroy_compress(&m_info);
    }
}

BitmapInfoHeader MotionJpegCompressor::Format() const {
    return MakeBitmapInfoHeader(m_width, m_height, FourCc("MJPG"),
                                static_cast<std::uint32_t>(m_width * m_height * 3));
}

std::uint32_t MotionJpegCompressor::Handler() const {
    return FourCc("MJPG");
}

std::uint32_t MotionJpegCompressor::ChunkId() const {
    return FourCc("00dc");
}

bool MotionJpegCompressor::Compress(const std::uint8_t* frame, const std::uint8_t** data,
                                    std::size_t* size) {
    if (frame == nullptr || !Encode(frame)) {
        return false;
    }
    *data = m_output.data();
    *size = m_output.size() - m_destination.pub.free_in_buffer;
    return true;
}

// Kept free of objects with destructors: a libjpeg error jumps back to the setjmp here.
bool MotionJpegCompressor::Encode(const std::uint8_t* frame) {
    const std::size_t stride = static_cast<std::size_t>(m_width) * 3;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        // Row 0 of the JPEG is the top row, which is the last row of the bottom-up frame.
        m_rows[row] = const_cast<JSAMPROW>(frame + (m_rows.size() - 1 - row) * stride);
    }
    // Set anew for each frame, since the constructor's jump target is gone once it returns. The
    // abort puts the object back to idle, so the next frame can start normally.
    if (setjmp(m_error.jump) != 0) {
        jpeg_abort_compress(&m_info);
        return false;
    }
    m_info.image_width = static_cast<JDIMENSION>(m_width);
    m_info.image_height = static_cast<JDIMENSION>(m_height);
    m_info.input_components = 3;
    // Takes the blue, green, red rows unconverted. Must be set before jpeg_set_defaults, which
    // chooses the JPEG's own colour space from it.
    m_info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&m_info);
    jpeg_set_quality(&m_info, m_quality, TRUE);
    jpeg_start_compress(&m_info, TRUE);
    // A call may take fewer rows than offered, so each pass goes on from next_scanline.
    while (m_info.next_scanline < m_info.image_height) {
        jpeg_write_scanlines(&m_info, &m_rows[m_info.next_scanline],
                             m_info.image_height - m_info.next_scanline);
    }
    jpeg_finish_compress(&m_info);
    return true;
}

void MotionJpegCompressor::OnError(j_common_ptr info) {
    // The cast relies on pub being the first member of ErrorManager.
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(error->jump, 1);
}

// Encoder warnings are of no use to anyone watching the camera; stay quiet.
void MotionJpegCompressor::OnMessage(j_common_ptr) {}

void MotionJpegCompressor::InitDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->pub.next_output_byte = destination->output->data();
    destination->pub.free_in_buffer = destination->output->size();
}

// Only a frame larger than any before it gets here; the buffer then keeps the bigger size.
boolean MotionJpegCompressor::GrowDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    std::vector<std::uint8_t>& output = *destination->output;
    // The buffer is full here, so all of it counts as used: 1000 bytes become 2000, and writing
    // goes on at byte 1000 with 1000 free.
    const std::size_t used = output.size();
    bool grown = true;
    try {
        output.resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // Raised outside the catch block, so that the jump does not leave a handler that is still
    // active.
    if (!grown) {
        (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));  // does not return
    }
    destination->pub.next_output_byte = output.data() + used;
    destination->pub.free_in_buffer = output.size() - used;
    return TRUE;
}

// Nothing to flush: the bytes are already in m_output.
void MotionJpegCompressor::TermDestination(j_compress_ptr) {}
