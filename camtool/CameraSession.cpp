#include "camtool/CameraSession.h"

#include "camtool/CameraSetup.h"
#include "picture/FetchPicture.h"

bool CameraSession::FetchFrame(const CameraSetup& setup) {
    if (m_latest.ready) {
        // Fetched all the same, so the robot sees the same requests; the waiting frame wins.
        LatestFrameSlot dropped;
        if (FetchPicture(m_link, setup.pictureKind, dropped.picture,
                         setup.colourMapsWanted ? &dropped.map : nullptr) !=
            PictureFetch::Picture) {
            m_stats.CountError();
        }
        return false;
    }
    // Decoded straight into the slot: a failed step leaves it not ready, and every frame that
    // arrives in colour mode brings its own map.
    if (FetchPicture(m_link, setup.pictureKind, m_latest.picture,
                     setup.colourMapsWanted ? &m_latest.map : nullptr) != PictureFetch::Picture) {
        m_stats.CountError();
        return false;
    }
    m_latest.ready = true;
    return true;
}

bool CameraSession::TakeLatestFrame() {
    const bool waited = m_latest.ready;
    m_latest.ready = false;
    return waited;
}
