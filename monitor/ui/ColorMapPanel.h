#pragma once
// One colour channel of the colour-detection map, 88 x 72 pixels: the channel's colour where
// it was detected, grey elsewhere; navy until the first map arrives.

#include <QFrame>
#include <QImage>

#include <cstdint>

class CColorMapPanel : public QFrame {
    Q_OBJECT
public:
    explicit CColorMapPanel(QWidget* parent = nullptr);

    void SetChannel(std::uint8_t mask, std::uint32_t colour /* 0x00BBGGRR */);
    // Builds the panel's image from a 6336-byte map record with the channel set now, so that
    // painting only draws it; the caller repaints.
    void SetMap(const std::uint8_t* map);
    // Each map cell becomes a zoom x zoom block, never smoothed.
    void SetZoom(double zoom) { m_zoom = zoom; }
    // What the panel draws: a null image until the first map.
    [[nodiscard]] const QImage& Picture() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    double m_zoom = 1.0;
    std::uint8_t m_mask = 0;
    std::uint32_t m_colour = 0;
};
