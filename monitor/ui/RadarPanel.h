#pragma once
// One radar view: a square with a background picture, one coloured point per kind of object
// the robot last perceived, tied by a dotted line to the kind's label beside the square.

#include <QFrame>
#include <QImage>

#include <array>

#include "monitor/core/RadarFeed.h"

class CRadarPanel : public QFrame {
    Q_OBJECT
public:
    explicit CRadarPanel(QWidget* parent = nullptr);

    // Points slot n at kinds[n], hides every slot and keeps the background picture.
    void Init(const RadarKind* kinds, const QImage& background);
    void ShowSlot(int slot, int x, int y);
    void HideSlot(int slot);
    // Draws the radar as at 100 % and scales it, pictures pixel by pixel.
    void SetZoom(double zoom) { m_zoom = zoom; }

    struct Slot {
        const RadarKind* kind = nullptr;
        bool shown = false;
        int x = 0, y = 0;  // radar units, -2 .. +2
    };
    [[nodiscard]] const Slot& SlotAt(int slot) const {
        return m_slots[static_cast<std::size_t>(slot)];
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<Slot, kRadarSlots> m_slots{};
    QImage m_background;
    double m_zoom = 1.0;
};
