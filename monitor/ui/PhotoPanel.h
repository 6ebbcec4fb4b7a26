#pragma once
// The camera picture, 176 x 144 pixels drawn 1:1 (or zoomed, pixel by pixel) in the middle of
// the panel; navy until the first picture arrives.

#include <QFrame>
#include <QImage>

#include "frames/FrameBuffer.h"

class CPhotoPanel : public QFrame {
    Q_OBJECT
public:
    explicit CPhotoPanel(QWidget* parent = nullptr);

    // The picture is turned into an image here, once, so that painting only draws it; the
    // caller repaints.
    void SetPicture(const FrameBuffer& frame);
    // What the panel draws: a null image until the first picture.
    [[nodiscard]] const QImage& Picture() const { return m_image; }
    // Each picture pixel becomes a zoom x zoom block, never smoothed.
    void SetZoom(double zoom) { m_zoom = zoom; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    double m_zoom = 1.0;
};
