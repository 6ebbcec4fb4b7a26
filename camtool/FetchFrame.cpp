// The camera tool's frame fetch on the robot link: picture, decode, and the colour map in
// colour mode, reported through the link's callbacks.
#include <array>

#include "frames/JpegDecoder.h"
#include "frames/Yuv10.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"

inline constexpr char kErrorJpegFetch[] = "GetImageJpeg failed";
inline constexpr char kErrorJpegDecode[] = "Jpg decompress failed";
inline constexpr char kErrorYuvFetch[] = "GetImageYUV10 failed";
inline constexpr char kErrorColourFetch[] = "GetColorData failed";

void RobotLink::ReportFetchError(const char* message) const {
    if (m_errorCallback != nullptr) {
        m_errorCallback(message);
    }
}

void RobotLink::FetchFrame() {
    // About 114 KB on the stack: the picture path of a pass allocates nothing on the heap.
    std::array<std::uint8_t, kJpegMaxBytes> record;
    FrameBuffer picture;
    ColorDetectMap map;

    if (m_jpeg) {
        const int length = GetJpeg(record.data());
        if (length <= 0) {
            ReportFetchError(kErrorJpegFetch);
            return;
        }
        if (!DecodeJpeg(record.data(), length, picture)) {
            ReportFetchError(kErrorJpegDecode);
            return;
        }
    } else {
        static_assert(kYuv10RecordBytes <= kJpegMaxBytes);
        if (!GetYuv(record.data())) {
            ReportFetchError(kErrorYuvFetch);
            return;
        }
        DecodeYuv10(picture, record.data());
    }
    if (m_colourMaps && !GetColorMaps(map.data())) {
        ReportFetchError(kErrorColourFetch);
        return;
    }
    if (m_frameCallback != nullptr) {
        m_frameCallback(picture, m_colourMaps ? &map : nullptr);
    }
}
