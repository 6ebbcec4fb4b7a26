#pragma once
// The full-screen preview: a frameless top-most window that shows the display buffer
// stretched over itself, repainted at once for every new frame.

#include <QImage>
#include <QWidget>

struct CameraSetup;

inline constexpr char kPreviewTitle[] = "Lumivor Preview";

class PreviewWindow : public QWidget {
public:
    explicit PreviewWindow(QWidget* owner);

    // Turns the bottom-up BGR display buffer into a picture and paints it now.
    void ShowDisplay(const CameraSetup& setup);
    [[nodiscard]] const QImage& Picture() const { return m_picture; }
    [[nodiscard]] int FramesShown() const { return m_framesShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    int m_framesShown = 0;
};
