#pragma once
// The camera picture, 176 x 144 pixels drawn 1:1 (or zoomed, pixel by pixel) in the middle of
// the panel; navy until the poll first asks for the panel's frame buffer.

#include <QFrame>

#include <memory>

#include "frames/FrameBuffer.h"

class CPhotoPanel : public QFrame {
    Q_OBJECT
public:
    explicit CPhotoPanel(QWidget* parent = nullptr);
    ~CPhotoPanel() override;

    // The panel's picture, made on first use; the poll decodes straight into it.
    [[nodiscard]] FrameBuffer& GetBuffer();
    [[nodiscard]] bool HasBuffer() const { return m_picture != nullptr; }
    // Each picture pixel becomes a zoom x zoom block, never smoothed.
    void SetZoom(double zoom) { m_zoom = zoom; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<FrameBuffer> m_picture;
    double m_zoom = 1.0;
};
