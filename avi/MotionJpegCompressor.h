#pragma once
// Motion JPEG: every frame a baseline JPEG picture, encoded by libjpeg-turbo.

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "avi/FrameCompressor.h"

class MotionJpegCompressor final : public FrameCompressor {
public:
    // quality is clamped to 1..100. Null when libjpeg cannot be set up.
    [[nodiscard]] static std::unique_ptr<MotionJpegCompressor> Make(int width, int height,
                                                                    int quality);
    ~MotionJpegCompressor() override;
    MotionJpegCompressor(const MotionJpegCompressor&) = delete;
    MotionJpegCompressor& operator=(const MotionJpegCompressor&) = delete;

    BitmapInfoHeader Format() const override;
    std::uint32_t Handler() const override;
    std::uint32_t ChunkId() const override;
    bool Compress(const std::uint8_t* frame, const std::uint8_t** data, std::size_t* size) override;

private:
    // libjpeg's error manager extended with the jump back into Compress.
    struct ErrorManager {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
    };
    // libjpeg's destination manager writing into m_output, which grows when a frame needs
    // more room and is kept for the next frames.
    struct Destination {
        jpeg_destination_mgr pub;
        std::vector<std::uint8_t>* output;
    };

    MotionJpegCompressor(int width, int height, int quality);
    bool Encode(const std::uint8_t* frame);
    static void OnError(j_common_ptr info);
    static void OnMessage(j_common_ptr info);
    static void InitDestination(j_compress_ptr info);
    static boolean GrowDestination(j_compress_ptr info);
    static void TermDestination(j_compress_ptr info);

    int m_width;
    int m_height;
    int m_quality;
    jpeg_compress_struct m_info{};
    ErrorManager m_error{};
    Destination m_destination{};
    std::vector<std::uint8_t> m_output;
    std::vector<JSAMPROW> m_rows;  // top-down pointers into the bottom-up frame
    bool m_created = false;
};
