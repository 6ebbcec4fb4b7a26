#pragma once
// One colour channel of the colour-detection map, 88 x 72 pixels: the channel's colour where
// it was detected, grey elsewhere; navy until the first map arrives.

#include <QFrame>

#include <cstdint>
#include <vector>

class CColorMapPanel : public QFrame {
    Q_OBJECT
public:
    explicit CColorMapPanel(QWidget* parent = nullptr);

    void SetChannel(std::uint8_t mask, std::uint32_t colour /* 0x00BBGGRR */);
    // Rebuilds the picture from a 6336-byte map record; the caller repaints.
    void SetMap(const std::uint8_t* map);
    // Each map cell becomes a zoom x zoom block, never smoothed.
    void SetZoom(double zoom) { m_zoom = zoom; }
    [[nodiscard]] bool HasPicture() const { return !m_picture.empty(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::uint8_t> m_picture;  // 88 x 72, bottom-up BGR; empty until the first map
    double m_zoom = 1.0;
    std::uint8_t m_mask = 0;
    std::uint32_t m_colour = 0;
};
