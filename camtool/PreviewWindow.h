#pragma once
// The full-screen preview: a frameless top-most window that shows the display buffer
// stretched over itself, repainted at once for every new frame.

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <cstdint>

struct CameraSetup;

inline constexpr char kPreviewTitle[] = "Lumivor Preview";
inline constexpr char kPreviewStopHint[] = "Press Escape or click to stop";
inline constexpr char kPreviewFinishingSound[] = "Finishing sound...";
inline constexpr int kPreviewHintMs = 3000;

class PreviewWindow : public QWidget {
public:
    explicit PreviewWindow(QWidget* owner);

    // Turns the bottom-up BGR display buffer into a picture and paints it now.
    void ShowDisplay(const CameraSetup& setup);
    void ShowDisplay(const std::uint8_t* bottomUpBgr, int width, int height);
    [[nodiscard]] const QImage& Picture() const { return m_picture; }
    [[nodiscard]] int FramesShown() const { return m_framesShown; }

    // The text drawn over the picture now: the stop hint for the first seconds, then nothing;
    // "Finishing sound..." once the preview waits for its queued sound.
    [[nodiscard]] QString Notice() const;
    // Says so, and paints it now: the loop that would repaint has ended.
    void ShowFinishingSound();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    int m_framesShown = 0;
    QElapsedTimer m_shown;
    bool m_finishingSound = false;
};
