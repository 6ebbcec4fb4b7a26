/*
 * Fetches one record over the link into a stack buffer, decodes it by kind, and then requests the
 * colour map if the caller wants one. Each step runs only after the one before succeeded.
 */
#include "picture/FetchPicture.h"

#include <array>

#include "frames/JpegDecoder.h"
#include "frames/Yuv10.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"

// The decoder reads exactly one record as the link receives it.
static_assert(kYuv10Bytes == kYuv10RecordBytes);
// Both kinds share one buffer of kJpegMaxBytes, so a raw record must fit as well.
static_assert(kYuv10RecordBytes <= kJpegMaxBytes);
// The link writes straight into the map's storage.
static_assert(kColorMapBytes == kMapCells);

namespace {

PictureFetch FetchJpeg(RobotLink& link, std::uint8_t* record, FrameBuffer& picture) {
    const int length = link.GetJpeg(record);
    if (length <= 0) {
        return PictureFetch::LinkFailed;
    }
    return DecodeJpeg(record, length, picture) ? PictureFetch::Picture : PictureFetch::NotDecodable;
}

PictureFetch FetchYuv10(RobotLink& link, std::uint8_t* record, FrameBuffer& picture) {
    if (!link.GetYuv(record)) {
        return PictureFetch::LinkFailed;
    }
    DecodeYuv10(picture, record);
    return PictureFetch::Picture;
}

}  // namespace

PictureFetch FetchPicture(RobotLink& link, PictureKind kind, FrameBuffer& picture,
                          ColorDetectMap* maps) {
    std::array<std::uint8_t, kJpegMaxBytes> record;
    const PictureFetch result = kind == PictureKind::Jpeg
                                    ? FetchJpeg(link, record.data(), picture)
                                    : FetchYuv10(link, record.data(), picture);
    if (result != PictureFetch::Picture) {
        return result;
    }
    if (maps != nullptr && !link.GetColorMaps(maps->data())) {
        // The picture is already decoded at this point, yet the whole fetch counts as failed.
        return PictureFetch::LinkFailed;
    }
    return PictureFetch::Picture;
}
